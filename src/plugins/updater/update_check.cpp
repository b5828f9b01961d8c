/*
 * Looks for an update by trying the check's endpoints in order. Each endpoint goes through address
 * building, proxy choice and a fetch with a size-bounded body. A 204 ends the check with no
 * update, and other non-2xx answers move on to the next endpoint. A body that is not JSON ends the
 * check, while an invalid manifest is remembered and skipped. The first valid manifest is compared
 * with the current version by the release rule; an offered release then needs a target for the
 * platform key and becomes a PendingUpdate.
 */
#include "plugins/updater/update_check.hpp"

#include "plugins/updater/endpoint_address.hpp"
#include "plugins/updater/http_client.hpp"
#include "plugins/updater/update_manifest.hpp"
#include "support/page_json.hpp"

namespace velto {
namespace {

// What one endpoint gave.
struct Fetched {
    long status = 0;
    std::string body;
};

std::expected<Fetched, std::string> fetch(const UpdateCheck& check, const Url& address,
                                          std::optional<Url> proxy,
                                          const platform::HeaderList& headers,
                                          const UpdaterTransport& transport) {
    Fetched fetched;
    const HttpBodySink sink{
        .head =
            [&](const HttpHead& head) {
                fetched.status = head.status;
                // The head callback answers false for any status outside 200 to 299, saying the
                // body is not wanted.
                return head.status >= 200 && head.status <= 299;
            },
        .chunk =
            [&](std::span<const std::uint8_t> bytes) {
                // The body grows chunk by chunk; its size is bounded by the max_body passed to
                // http_get.
                fetched.body.append(bytes.begin(), bytes.end());
            },
    };
    auto head = http_get({.address = address,
                          .headers = headers,
                          .timeout = check.timeout,
                          .proxy = std::move(proxy),
                          .trusted_roots = transport.trusted_roots,
                          .max_body = kManifestMaxBytes,
                          .stall = transport.stall},
                         sink);
    if (!head) {
        return std::unexpected(head.error());
    }
    // The returned head's status is final, whatever the callback recorded.
    fetched.status = head->status;
    return fetched;
}

std::expected<nlohmann::json, std::string> read_json_body(const std::string& body,
                                                          const Url& address) {
    // The nesting bound of page JSON, for the same reason: the answer copies the manifest and
    // the bridge writes it, each once a level on the stack.
    auto parsed = read_page_json(body);
    if (!parsed) {
        // The parser's own reason is dropped; the message names the address instead.
        return std::unexpected(for_url("error decoding response body", address.serialize()));
    }
    return std::move(*parsed);
}

PendingUpdate pending_update(const UpdateCheck& check, const UpdateManifest& manifest,
                             nlohmann::json raw, ManifestTarget target) {
    return PendingUpdate{
        .current_version = check.current_version.to_string(),
        .version = manifest.version.to_string(),
        .date = manifest.pub_date,
        .notes = manifest.notes,
        .raw_manifest = std::move(raw),
        .download_url = std::move(target.url),
        .signature = std::move(target.signature),
        .target = check.target,
        .bundle_path = check.bundle_path,
        .headers = check.headers,
        .timeout = std::nullopt,
        .proxy = check.proxy,
        .public_key = check.public_key,
    };
}

}  // namespace

bool offers_update(ReleaseRule rule, const SemanticVersion& release,
                   const SemanticVersion& current) {
    // With `newer` only a strictly greater release counts; any other rule offers any difference.
    // For current 1.2.0 and release 1.1.0, `newer` gives false and the other rule gives true,
    // offering a downgrade.
    return rule == ReleaseRule::newer ? release > current : release != current;
}

std::expected<std::optional<PendingUpdate>, std::string> check_for_update(
    const UpdateCheck& check, const UpdaterTransport& transport) {
    platform::HeaderList headers = check.headers;
    // A page-given Accept, in any case, is kept as it is.
    if (!headers.contains("Accept")) {
        headers.append("Accept", "application/json");
    }
    std::optional<std::string> last_error;
    std::optional<std::pair<UpdateManifest, nlohmann::json>> taken;
    for (const Url& endpoint : check.endpoints) {
        auto address = endpoint_address(endpoint, check.current_version, check.target, check.arch);
        // A bad address ends the whole check; later endpoints are not tried.
        if (!address) {
            return std::unexpected(address.error());
        }
        // A proxy the client cannot use ends the check: no endpoint could do better.
        auto proxy = choose_proxy(check.proxy, *address, transport.environment);
        if (!proxy) {
            return std::unexpected(proxy.error());
        }
        auto fetched = fetch(check, *address, std::move(*proxy), headers, transport);
        if (!fetched) {
            // A transport failure is remembered, and the next endpoint is tried.
            last_error = fetched.error();
            continue;
        }
        // A 204 from any endpoint means no update, even after earlier endpoints failed.
        if (fetched->status == 204) {
            return std::nullopt;
        }
        // This skip sets no error, so an earlier transport error survives. If every endpoint
        // answers 404, the generic message below is returned.
        if (fetched->status < 200 || fetched->status > 299) {
            continue;
        }
        auto raw = read_json_body(fetched->body, *address);
        // A body that is not JSON ends the check, unlike an invalid manifest.
        if (!raw) {
            return std::unexpected(raw.error());
        }
        auto manifest = read_update_manifest(*raw);
        if (!manifest) {
            last_error = manifest.error();
            continue;
        }
        // A later success clears the errors of endpoints tried before it.
        last_error.reset();
        taken.emplace(std::move(*manifest), std::move(*raw));
        break;
    }
    // With endpoint A failing in transport and B answering 404, A's error is returned.
    if (last_error) {
        return std::unexpected(*last_error);
    }
    // This also covers an empty endpoint list.
    if (!taken) {
        return std::unexpected("Could not fetch a valid release JSON from the remote");
    }
    auto& [manifest, raw] = *taken;
    // Returning here, before the target lookup, means a manifest lacking this platform is no error
    // when no update is offered.
    if (!offers_update(check.rule, manifest.version, check.current_version)) {
        return std::nullopt;
    }
    auto target = manifest_target(manifest, check.platform_key);
    if (!target) {
        return std::unexpected(target.error());
    }
    return pending_update(check, manifest, std::move(raw), std::move(*target));
}

}  // namespace velto
