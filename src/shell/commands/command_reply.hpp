// The answer to one page request: success with JSON text, success with raw bytes, or failure
// with a JSON value (refusals and command errors are JSON strings of their message).
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/json_text.hpp"

namespace velto {

class CommandReply {
  public:
    struct JsonSuccess {
        std::string json;
        bool operator==(const JsonSuccess&) const = default;
    };
    struct BytesSuccess {
        std::vector<std::uint8_t> bytes;
        bool operator==(const BytesSuccess&) const = default;
    };
    struct Failure {
        nlohmann::json value;
        bool operator==(const Failure&) const = default;
    };
    using Body = std::variant<JsonSuccess, BytesSuccess, Failure>;

    static CommandReply ok_json_text(std::string json) {
        return CommandReply(JsonSuccess{std::move(json)});
    }
    // Text that is not UTF-8 is replaced, so a result always reaches the page.
    static CommandReply ok(const nlohmann::json& value) {
        return ok_json_text(to_json_text(value));
    }
    static CommandReply ok_bytes(std::vector<std::uint8_t> bytes) {
        return CommandReply(BytesSuccess{std::move(bytes)});
    }
    static CommandReply error(nlohmann::json value) {
        return CommandReply(Failure{std::move(value)});
    }
    // A failure whose value is the JSON string of the message, as every command error is.
    static CommandReply error_message(std::string message) {
        return error(nlohmann::json(std::move(message)));
    }

    bool is_ok() const { return !std::holds_alternative<Failure>(body_); }
    const Body& body() const { return body_; }
    Body& body() { return body_; }

    bool operator==(const CommandReply&) const = default;

  private:
    explicit CommandReply(Body body) : body_(std::move(body)) {}

    Body body_;
};

}  // namespace velto
