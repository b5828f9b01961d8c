/*
 * Compares a received invoke key with the expected one, and formats the log line for a mismatch
 * with unprintable bytes escaped.
 */
#include "shell/bridge/invoke_key.hpp"

#include <array>

namespace velto {

bool invoke_key_matches(std::string_view received, std::string_view expected) {
    if (received.size() != expected.size()) {
        return false;
    }
    unsigned char difference = 0;
    // The loop visits every byte and ORs the differences, so it has no early exit at the first
    // differing position.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        difference |= static_cast<unsigned char>(received[i] ^ expected[i]);
    }
    return difference == 0;
}

std::string invoke_key_mismatch_line(std::string_view received) {
    constexpr std::array<char, 16> kHex{'0', '1', '2', '3', '4', '5', '6', '7',
                                        '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    std::string line = "IPC request dropped: wrong __VELTO_INVOKE_KEY__ \"";
    for (const char c : received) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes are written as hex escapes, so 0x0A becomes \x0a and 0x7F becomes \x7f.
        // Bytes from 0x80 up fall through to the plain copy.
        if (byte < 0x20 || byte == 0x7F) {
            line += "\\x";
            line += kHex[byte >> 4];
            line += kHex[byte & 0xF];
        } else if (c == '"' || c == '\\') {
            line += '\\';
            line += c;
        } else {
            line += c;
        }
    }
    line += '"';
    return line;
}

}  // namespace velto
