// Requests of a web view to one of the program's own URL schemes, and their answers.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/api/http_headers.hpp"
#include "support/one_shot.hpp"

namespace velto::platform {

// A request body, read from the engine only when first asked for and then kept: the engine's
// getter ends the process on some body kinds (see the README), so only a request that has
// passed every check that needs no body reads it. Read on the main thread only.
class SchemeBody {
  public:
    using Bytes = std::vector<std::uint8_t>;
    // The whole body, or why the engine could not give all of it: never a part passed off as
    // the whole.
    using Read = std::expected<Bytes, std::string>;
    using Reader = std::function<Read()>;

    SchemeBody() = default;
    SchemeBody(Bytes bytes) : read_(std::move(bytes)) {}  // NOLINT
    explicit SchemeBody(Reader reader) : reader_(std::move(reader)) {}

    const Read& read() const {
        if (!read_ && reader_) {
            read_.emplace(reader_());
            reader_ = nullptr;
        } else if (!read_) {
            read_.emplace();
        }
        return *read_;
    }

  private:
    mutable std::optional<Read> read_;
    mutable Reader reader_;
};

struct SchemeRequest {
    std::string method;
    std::string uri;
    HeaderList headers;
    SchemeBody body;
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
