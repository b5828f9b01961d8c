/*
 * Validates extra request headers that a page supplies. json_to_header_pairs checks only the
 * argument's shape. build_headers then checks each pair with check_header and adds it to a
 * platform::HeaderList, by set or by append as the RepeatedHeader mode says. The first bad element
 * or pair fails the whole call, and no partial list is returned.
 */
#include "plugins/updater/request_headers.hpp"

#include <algorithm>

#include "support/json_text.hpp"

namespace velto {
namespace {

bool is_token_char(char c) {
    // Spaces, colons and non-ASCII bytes are not token characters, so any of them fails the name.
    constexpr std::string_view kMarks = "!#$%&'*+-.^_`|~";
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           kMarks.find(c) != std::string_view::npos;
}

bool is_refused_value_byte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // CR and LF are refused with the other control bytes; bytes of 128 and above pass.
    return (byte < 32 && byte != '\t') || byte == 127;
}

}  // namespace

std::expected<void, std::string> check_header(std::string_view name, std::string_view value) {
    if (name.empty() || !std::all_of(name.begin(), name.end(), is_token_char)) {
        return std::unexpected("invalid HTTP header name");
    }
    if (std::any_of(value.begin(), value.end(), is_refused_value_byte)) {
        return std::unexpected("failed to parse header value");
    }
    return {};
}

std::expected<HeaderPairs, std::string> json_to_header_pairs(const nlohmann::json& value) {
    if (!value.is_array()) {
        return std::unexpected("invalid type: " + std::string(value.type_name()) +
                               ", expected a sequence");
    }
    HeaderPairs pairs;
    for (const nlohmann::json& pair : value) {
        // Any malformed element ends the read, and the message quotes that element as JSON text.
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
            return std::unexpected("invalid value: " + to_json_text(pair) +
                                   ", expected a tuple of size 2 of strings");
        }
        pairs.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
    return pairs;
}

std::expected<platform::HeaderList, std::string> build_headers(const HeaderPairs& pairs,
                                                               RepeatedHeader repeated) {
    platform::HeaderList headers;
    for (const auto& [name, value] : pairs) {
        if (auto valid = check_header(name, value); !valid) {
            return std::unexpected(valid.error());
        }
        // The mode applies to every pair alike: set for replaces, append otherwise.
        if (repeated == RepeatedHeader::replaces) {
            headers.set(name, value);
        } else {
            headers.append(name, value);
        }
    }
    return headers;
}

}  // namespace velto
