/*
 * Builds the address actually requested from an endpoint. It serializes the endpoint, replaces the
 * version, target and arch placeholders in that text, then parses the result again. The version is
 * percent-encoded first by `encode_version`.
 */
#include "plugins/updater/endpoint_address.hpp"

#include <array>
#include <utility>

namespace velto {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // Searching resumes after the inserted text, so a replacement that itself contains `from` is
    // not replaced again.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

std::string encode_version(const SemanticVersion& version) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : version.to_string()) {
        const auto byte = static_cast<unsigned char>(c);
        // Each such byte becomes "%" and two upper-case hex digits, e.g. "1.0.0+b" gives
        // "1.0.0%2Bb".
        if (byte < 0x20 || byte >= 0x7F || c == '+') {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0xF];
        } else {
            encoded += c;
        }
    }
    return encoded;
}

std::expected<Url, std::string> endpoint_address(const Url& endpoint,
                                                 const SemanticVersion& current_version,
                                                 std::string_view target, std::string_view arch) {
    const std::string version = encode_version(current_version);
    // The serialized text may carry braces as "%7B"/"%7D", so the encoded placeholders are
    // replaced before the plain ones.
    const std::array<std::pair<std::string_view, std::string_view>, 6> replacements{{
        {"%7B%7Bcurrent_version%7D%7D", version},
        {"%7B%7Btarget%7D%7D", target},
        {"%7B%7Barch%7D%7D", arch},
        {"{{current_version}}", version},
        {"{{target}}", target},
        {"{{arch}}", arch},
    }};
    std::string text = endpoint.serialize();
    for (const auto& [from, to] : replacements) {
        replace_all(text, from, to);
    }
    // The text is parsed again because the substituted values can change the address's shape.
    auto url = parse_web_address(text);
    if (!url) {
        return std::unexpected(url.error().message);
    }
    return std::move(*url);
}

}  // namespace velto
