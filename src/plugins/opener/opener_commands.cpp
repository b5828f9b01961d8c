/*
 * Carries out the opener's three commands for one invocation. Opening a URL or a path reads the
 * target and an optional "with" application, rejects a target that check_launch_target refuses,
 * builds the opener scope from the context's access rules and the invocation's matched grants, and
 * passes the target to the launcher only when that scope permits it. Revealing reads a list of
 * paths, checks all of them, makes each canonical and hands them to the launcher in one call.
 * Every failure comes back as text, and the first one met ends the command.
 */
#include "plugins/opener/opener_commands.hpp"

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "context/application_context.hpp"
#include "plugins/launch_target.hpp"
#include "plugins/opener/opener_scope.hpp"
#include "shell/commands/command_arguments.hpp"

namespace velto {
namespace {

// One open request: the target text read under the "url" or "path" key, and the application named
// by "with", if any.
struct OpenRequest {
    std::string target;
    std::optional<std::string> with;
};

std::expected<OpenRequest, std::string> read_open_request(const Invocation& invocation,
                                                          std::string_view key) {
    // The target is read before "with", so a request with a missing target reports that even when
    // "with" is also bad.
    auto target = required_argument(invocation, key, json_to_string);
    if (!target) {
        return std::unexpected(target.error());
    }
    auto with = optional_argument(invocation, "with", json_to_string);
    if (!with) {
        return std::unexpected(with.error());
    }
    return OpenRequest{std::move(*target), std::move(*with)};
}

std::string refusal(std::string_view what, const OpenRequest& request) {
    std::string text = "Not allowed to open " + std::string(what) + " " + request.target;
    if (request.with) {
        text += " with " + *request.with;
    }
    return text;
}

OpenerOutcome open_in_scope(const Invocation& invocation, platform::SystemLauncher& launcher,
                            OpenerScopeEntry::Kind kind) {
    const bool url = kind == OpenerScopeEntry::Kind::url;
    auto request = read_open_request(invocation, url ? "url" : "path");
    if (!request) {
        return std::unexpected(request.error());
    }
    // The target is checked before the scope is read, so a refused target fails without touching
    // the access rules.
    if (auto clean = check_launch_target(url ? "url" : "path", request->target); !clean) {
        return std::unexpected(clean.error());
    }
    // The scope is rebuilt for each request from the grants that matched this invocation and the
    // plug-in's global scope; a scope that cannot be read fails the command.
    auto scope = opener_scope(invocation.shell.context().access_rules, invocation.grants.get());
    if (!scope) {
        return std::unexpected(scope.error());
    }
    // The same target and application are checked here and then given to the launcher, so what is
    // opened is exactly what was permitted.
    if (!scope->permits(kind, request->target, request->with)) {
        return std::unexpected(refusal(url ? "url" : "path", *request));
    }
    return launcher.open(request->target, request->with);
}

// Reads a JSON array of strings; a value that is not an array fails, and so does the whole list at
// its first item that is not a string.
std::expected<std::vector<std::string>, std::string> json_to_strings(const nlohmann::json& value) {
    if (!value.is_array()) {
        return std::unexpected("invalid type: " + std::string(value.type_name()) +
                               ", expected a sequence");
    }
    std::vector<std::string> texts;
    for (const auto& item : value) {
        auto text = json_to_string(item);
        if (!text) {
            return std::unexpected(text.error());
        }
        texts.push_back(std::move(*text));
    }
    return texts;
}

}  // namespace

OpenerOutcome opener_open_url_command(const Invocation& invocation,
                                      platform::SystemLauncher& launcher) {
    return open_in_scope(invocation, launcher, OpenerScopeEntry::Kind::url);
}

OpenerOutcome opener_open_path_command(const Invocation& invocation,
                                       platform::SystemLauncher& launcher) {
    return open_in_scope(invocation, launcher, OpenerScopeEntry::Kind::path);
}

OpenerOutcome opener_reveal_command(const Invocation& invocation,
                                    platform::SystemLauncher& launcher) {
    auto paths = required_argument(invocation, "paths", json_to_strings);
    if (!paths) {
        return std::unexpected(paths.error());
    }
    // Every path is checked before any is resolved: a NUL would cut the text that is resolved.
    for (std::size_t index = 0; index < paths->size(); ++index) {
        const auto what = "paths[" + std::to_string(index) + "]";
        if (auto clean = check_launch_target(what, (*paths)[index]); !clean) {
            return std::unexpected(clean.error());
        }
    }
    // canonical returns an absolute path with links, "." and ".." resolved, and it fails on a path
    // that does not exist, so the first missing path fails the command before anything is
    // revealed.
    std::vector<std::filesystem::path> items;
    for (const auto& path : *paths) {
        std::error_code error;
        auto canonical = std::filesystem::canonical(path, error);
        if (error) {
            return std::unexpected(error.message());
        }
        items.push_back(std::move(canonical));
    }
    return launcher.reveal(items);
}

}  // namespace velto
