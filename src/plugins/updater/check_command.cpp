/*
 * Turns the page's "check" arguments and the updater state into an `UpdateCheck`, runs it, and
 * hands any offered update back to the page. `updater_check_command` calls `prepare_update_check`,
 * which first reads the arguments through `read_check_arguments`. It then passes the check to
 * `check_for_update`. No offered update answers null and stores nothing. An offered one is stored
 * in the calling webview's handle table, and its `rid` comes back in the JSON that `update_info`
 * builds. Each step's failure text reaches the page unchanged.
 */
#include "plugins/updater/check_command.hpp"

#include "context/application_context.hpp"
#include "plugins/updater/app_bundle.hpp"
#include "plugins/updater/request_headers.hpp"
#include "plugins/updater/root_certificates.hpp"
#include "plugins/updater/updater_arguments.hpp"
#include "plugins/updater/updater_platform.hpp"
#include "shell/commands/command_arguments.hpp"
#include "shell/shell_handle.hpp"
#include "shell/state/handle_table.hpp"
#include "shell/window_commands/argument_forms.hpp"

namespace velto {
namespace {

template <class T>
using Result = std::expected<T, std::string>;

// Each field stays empty when the page left that argument out, so later code can tell "absent"
// from a given value.
struct CheckArguments {
    std::optional<HeaderPairs> headers;
    std::optional<std::chrono::milliseconds> timeout;
    std::optional<std::string> proxy;
    std::optional<std::string> target;
    std::optional<bool> allow_downgrades;
};

// Arguments are read in a fixed order: headers, timeout, proxy, target, allowDowngrades. The first
// one that fails to convert ends the read with its text, and the later ones are not looked at.
Result<CheckArguments> read_check_arguments(const Invocation& invocation) {
    CheckArguments arguments;
    auto headers = optional_argument(invocation, "headers", json_to_header_pairs);
    if (!headers) {
        return std::unexpected(headers.error());
    }
    auto timeout = optional_argument(invocation, "timeout", json_to_timeout);
    if (!timeout) {
        return std::unexpected(timeout.error());
    }
    auto proxy = optional_argument(invocation, "proxy", json_to_string);
    if (!proxy) {
        return std::unexpected(proxy.error());
    }
    auto target = optional_argument(invocation, "target", json_to_string);
    if (!target) {
        return std::unexpected(target.error());
    }
    auto downgrades = optional_argument(invocation, "allowDowngrades", json_to_bool);
    if (!downgrades) {
        return std::unexpected(downgrades.error());
    }
    return CheckArguments{std::move(*headers), *timeout, std::move(*proxy), std::move(*target),
                          *downgrades};
}

}  // namespace

std::expected<UpdateCheck, std::string> prepare_update_check(const Invocation& invocation,
                                                             const UpdaterState& state) {
    auto arguments = read_check_arguments(invocation);
    if (!arguments) {
        return std::unexpected(arguments.error());
    }
    UpdateCheck check;
    if (arguments->headers) {
        // Repeated header names here follow the `replaces` rule, whereas a download's headers are
        // built with `adds`.
        auto headers = build_headers(*arguments->headers, RepeatedHeader::replaces);
        if (!headers) {
            return std::unexpected(headers.error());
        }
        check.headers = std::move(*headers);
    }
    if (arguments->timeout) {
        check.timeout = *arguments->timeout;
    }
    if (arguments->proxy) {
        auto proxy = parse_web_address(*arguments->proxy);
        if (!proxy) {
            // Only the parser's message text is passed on; the rest of its error is dropped.
            return std::unexpected(proxy.error().message);
        }
        check.proxy = std::move(*proxy);
    }
    // An absent allowDowngrades counts as false, which accepts only a newer release; true accepts
    // any different version.
    check.rule =
        arguments->allow_downgrades.value_or(false) ? ReleaseRule::different : ReleaseRule::newer;
    // Endpoints are checked after the arguments, so a malformed argument is reported even when no
    // endpoint is set.
    if (state.settings.endpoints.empty()) {
        return std::unexpected("Updater does not have any endpoints set.");
    }
    check.endpoints = state.settings.endpoints;
    check.current_version = invocation.shell.context().package_identity.version;
    check.arch = kUpdaterArch;
    // A given target serves as both `target` and `platform_key`, e.g. "x" gives "x" and "x".
    // Without one, `target` is kUpdaterTarget and `platform_key` is
    // "<kUpdaterTarget>-<kUpdaterArch>".
    check.target = arguments->target.value_or(std::string(kUpdaterTarget));
    check.platform_key = arguments->target
                             ? *arguments->target
                             : std::string(kUpdaterTarget) + "-" + std::string(kUpdaterArch);
    // The executable's failure is only reported when a check gets this far, after the arguments
    // and endpoints have passed.
    if (!state.executable) {
        return std::unexpected(state.executable.error());
    }
    auto bundle = find_app_bundle(*state.executable);
    if (!bundle) {
        return std::unexpected(bundle.error());
    }
    check.bundle_path = std::move(*bundle);
    check.public_key = state.public_key;
    return check;
}

// A missing date or notes becomes JSON null rather than an absent key. The `rid` is the handle the
// download and install commands look the update up by.
nlohmann::json update_info(ResourceId rid, const PendingUpdate& update) {
    return {
        {"rid", rid},
        {"currentVersion", update.current_version},
        {"version", update.version},
        {"date", update.date ? nlohmann::json(write_release_date(*update.date)) : nullptr},
        {"body", update.notes ? nlohmann::json(*update.notes) : nullptr},
        {"rawJson", update.raw_manifest},
    };
}

std::expected<nlohmann::json, std::string> updater_check_command(const Invocation& invocation,
                                                                 const UpdaterState& state) {
    auto check = prepare_update_check(invocation, state);
    if (!check) {
        return std::unexpected(check.error());
    }
    // The result holds an optional update: an error, nothing offered, or the offered update. The
    // braces pass the trusted roots, the process environment and the stall bound.
    auto offered =
        check_for_update(*check, {state.trusted_roots, process_environment(), state.stall});
    if (!offered) {
        return std::unexpected(offered.error());
    }
    if (!*offered) {
        return nullptr;
    }
    // The handle table is only looked up once an update is offered, so a missing webview fails
    // only in that case.
    const auto handles = invocation.shell.webview_handles(invocation.webview.label);
    if (!handles) {
        return std::unexpected("webview `" + invocation.webview.label + "` not found");
    }
    // The update is stored shared, and the install commands read it from the table by this `rid`.
    auto update = std::make_shared<PendingUpdate>(std::move(**offered));
    const ResourceId rid = handles->add(update);
    return update_info(rid, *update);
}

}  // namespace velto
