// Requests of a web view to one of the program's own URL schemes, and their answers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/api/http_headers.hpp"
#include "support/one_shot.hpp"

namespace velto::platform {

struct SchemeRequest {
    std::string method;
    std::string uri;
    HeaderList headers;
    std::vector<std::uint8_t> body;
};

struct SchemeResponse {
    std::uint16_t status = 200;
    HeaderList headers;
    std::vector<std::uint8_t> body;
};

// Answers one scheme request once; later answers are ignored. Callable from any thread: the
// backend carries the answer to the main thread, where the web view takes it.
class SchemeResponder {
  public:
    using Sink = std::function<void(SchemeResponse)>;

    SchemeResponder() = default;
    explicit SchemeResponder(Sink sink) : channel_(std::move(sink)) {}

    // False when the request had been answered before.
    bool respond(SchemeResponse response) const { return channel_.send(std::move(response)); }
    bool answered() const { return channel_.sent(); }

  private:
    OneShot<SchemeResponse> channel_;
};

using SchemeHandler = std::function<void(SchemeRequest, SchemeResponder)>;

}  // namespace velto::platform
