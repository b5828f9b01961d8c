// One parsed page call, as either road of the bridge delivers it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/api/http_headers.hpp"
#include "shell/commands/body_source.hpp"
#include "support/url.hpp"

namespace velto {

// A JSON value, or the raw bytes of an "application/octet-stream" request.
using CommandBody = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

// A body and where it was read from.
struct ReadBody {
    CommandBody body;
    BodySource source;
};

// Reads the body of a scheme request, only once a grant has let the request through to a
// handler that reads it; none when it has answered the failure to the page itself.
using BodyReader = std::function<std::optional<ReadBody>()>;

struct CommandRequest {
    std::string cmd;  // the full name as sent: "plugin:notification|notify"
    std::uint32_t callback = 0;
    std::uint32_t error = 0;
    Url url;  // the page's origin (scheme) or the posting frame's address (fallback)
    CommandBody body;
    platform::HeaderList headers;
    std::string invoke_key;
    BodyReader read_body;  // unset: `body` is already read
    BodySource body_source;
};

}  // namespace velto
