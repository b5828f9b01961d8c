/*
 * Turns the host text of a URL into its serialised form or a UrlError through parse_host, the only
 * function outside the anonymous namespace. A text opening with '[' goes to the IPv6 parser and
 * serialiser, which produce the compressed lower-case form. Other texts take the opaque-host path,
 * which only checks and percent-encodes, or the domain path. The domain path percent-decodes,
 * lower-cases and checks the text, and when its last label reads as a number it hands the text to
 * the IPv4 parser, which rewrites it in dotted decimal. The helpers share no state.
 */
#include "support/url_host.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "support/url_percent_encoding.hpp"

namespace velto::url_detail {
namespace {

// Wraps a message as the error arm of the std::expected results that the parsers below return.
std::unexpected<UrlError> failure(std::string message) {
    return std::unexpected(UrlError{std::move(message)});
}

// The length is given explicitly because the first character is NUL; without it the view would
// stop before that character and lose every other one.
constexpr std::string_view kForbiddenHostCodePoints{"\0\t\n\r #/:<>?@[\\]^|", 17};

bool is_forbidden_host_code_point(char c) {
    return kForbiddenHostCodePoints.find(c) != std::string_view::npos;
}

// Domains also refuse every C0 control, DEL and '%', the last because percent escapes are already
// decoded when this runs.
bool is_forbidden_domain_code_point(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return is_forbidden_host_code_point(c) || byte <= 0x1F || c == '%' || byte == 0x7F;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Always yields at least one part: "" gives one empty part and "a." gives "a" and "", which
// callers use to spot a trailing dot.
std::vector<std::string_view> split_on_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto dot = text.find('.');
        parts.push_back(text.substr(0, dot));
        if (dot == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(dot + 1);
    }
}

// Values beyond what any part may hold only need to stay too large.
constexpr std::uint64_t kNumberCeiling = std::uint64_t{1} << 40;

// The IPv4 number parser: decimal, "0x" hexadecimal or leading-zero octal.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view text) {
    // An empty part, as in "1..2", is not a number. After the prefix is removed the text may be
    // empty, so "0x" alone yields 0.
    if (text.empty()) {
        return std::nullopt;
    }
    unsigned radix = 10;
    // "0x1F" reads as hex 31 and "017" as octal 15, while a lone "0" stays decimal.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        radix = 16;
        text.remove_prefix(2);
    } else if (text.size() >= 2 && text[0] == '0') {
        radix = 8;
        text.remove_prefix(1);
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        unsigned digit = 0;
        if (is_digit(c)) {
            digit = static_cast<unsigned>(c - '0');
        } else if (radix == 16 && is_hex_digit(c)) {
            // OR-ing with 0x20 folds 'A'-'F' onto 'a'-'f' before the offset.
            digit = static_cast<unsigned>((c | 0x20) - 'a' + 10);
        } else {
            return std::nullopt;
        }
        // Rejects '8' and '9' in octal.
        if (digit >= radix) {
            return std::nullopt;
        }
        // Clamping keeps long digit strings from wrapping, and the clamped value still exceeds
        // 2^32, so parse_ipv4 rejects it.
        value = std::min(value * radix + digit, kNumberCeiling);
    }
    return value;
}

// Decides whether a domain must be parsed as IPv4: a trailing dot is ignored, and the last label
// counts if it is all decimal digits or parses as a hex or octal number.
bool ends_in_a_number(std::string_view domain) {
    auto parts = split_on_dots(domain);
    if (parts.back().empty()) {
        if (parts.size() == 1) {
            return false;
        }
        parts.pop_back();
    }
    const auto last = parts.back();
    if (!last.empty() && std::ranges::all_of(last, is_digit)) {
        return true;
    }
    return parse_ipv4_number(last).has_value();
}

std::expected<std::string, UrlError> parse_ipv4(std::string_view domain) {
    auto parts = split_on_dots(domain);
    // A single trailing dot is dropped, so "1.2.3.4." has four parts; an empty part anywhere else
    // fails in the number parser.
    if (parts.back().empty() && parts.size() > 1) {
        parts.pop_back();
    }
    if (parts.size() > 4) {
        return failure("invalid IPv4 address");
    }
    std::vector<std::uint64_t> numbers;
    for (const auto part : parts) {
        const auto number = parse_ipv4_number(part);
        if (!number) {
            return failure("invalid IPv4 address");
        }
        numbers.push_back(*number);
    }
    const auto last = numbers.back();
    numbers.pop_back();
    // Every part but the last must fit a byte, and the last fills the remaining bytes, so with n
    // parts it must be below 2^(8*(5-n)): 2^32 for one part and 256 for four.
    if (std::ranges::any_of(numbers, [](std::uint64_t n) { return n > 255; }) ||
        last >= (std::uint64_t{1} << (8 * (5 - parts.size())))) {
        return failure("invalid IPv4 address");
    }
    std::uint64_t address = last;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        address += numbers[i] << (8 * (3 - i));
    }
    std::string serialised;
    for (int shift = 24; shift >= 0; shift -= 8) {
        serialised += std::to_string((address >> shift) & 0xFF);
        if (shift != 0) {
            serialised += '.';
        }
    }
    return serialised;
}

using Ipv6Address = std::array<std::uint16_t, 8>;

// Reads the dotted IPv4 tail of an IPv6 address into two pieces.
bool parse_ipv4_in_ipv6(std::string_view text, Ipv6Address& address, std::size_t& piece) {
    // The tail fills two pieces, so a piece index above 6 leaves too little room.
    if (piece > 6) {
        return false;
    }
    std::size_t numbers_seen = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (numbers_seen > 0) {
            if (text[i] != '.' || numbers_seen >= 4) {
                return false;
            }
            ++i;
        }
        if (i >= text.size() || !is_digit(text[i])) {
            return false;
        }
        std::optional<unsigned> value;
        for (; i < text.size() && is_digit(text[i]); ++i) {
            const auto digit = static_cast<unsigned>(text[i] - '0');
            // A value that is already 0 with another digit following means a leading zero, as in
            // "01", which is refused. An unset value does not compare equal to 0.
            if (value == 0U) {
                return false;
            }
            value = value.value_or(0) * 10 + digit;
            if (*value > 255) {
                return false;
            }
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *value);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) {
            ++piece;
        }
    }
    return numbers_seen == 4;
}

// Fills eight 16-bit pieces left to right. `compress` records the piece index where "::" stands,
// and the pieces read after it are moved to the end once the text is consumed.
std::optional<Ipv6Address> parse_ipv6(std::string_view text) {
    Ipv6Address address{};
    std::size_t piece = 0;
    std::optional<std::size_t> compress;
    std::size_t i = 0;
    // Reads past the end as NUL, so lookahead never leaves the text.
    const auto at = [&](std::size_t index) { return index < text.size() ? text[index] : '\0'; };
    if (at(0) == ':') {
        if (at(1) != ':') {
            return std::nullopt;
        }
        i = 2;
        // A leading colon must be part of "::". Piece 0 is left zero.
        compress = ++piece;
    }
    while (i < text.size()) {
        // Text remaining after eight pieces fails. Since "::" advances `piece` itself, it always
        // stands for at least one zero piece.
        if (piece == 8) {
            return std::nullopt;
        }
        // A ':' here is the second colon of "::", because a colon that follows a piece is consumed
        // below.
        if (text[i] == ':') {
            if (compress) {
                return std::nullopt;
            }
            ++i;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        for (; length < 4 && i < text.size() && is_hex_digit(text[i]); ++length, ++i) {
            value =
                value * 16 + static_cast<unsigned>(is_digit(text[i]) ? text[i] - '0'
                                                                     : (text[i] | 0x20) - 'a' + 10);
        }
        // The digits already read were the start of an IPv4 tail, so parsing restarts at them in
        // decimal.
        if (at(i) == '.') {
            if (length == 0 || !parse_ipv4_in_ipv6(text.substr(i - length), address, piece)) {
                return std::nullopt;
            }
            break;
        }
        if (at(i) == ':') {
            ++i;
            // A single trailing colon, as in "1::2:", fails.
            if (i == text.size()) {
                return std::nullopt;
            }
        } else if (i < text.size()) {
            return std::nullopt;
        }
        address[piece++] = static_cast<std::uint16_t>(value);
    }
    // Moves the pieces read after "::" to the end. For "1::2" the array is {1,0,2,0,0,0,0,0} with
    // compress 2 and piece 3, and one swap of indices 7 and 2 gives {1,0,0,0,0,0,0,2}.
    if (compress) {
        auto swaps = piece - *compress;
        for (std::size_t index = 7; index != 0 && swaps > 0; --index, --swaps) {
            std::swap(address[index], address[*compress + swaps - 1]);
        }
    } else if (piece != 8) {
        return std::nullopt;
    }
    return address;
}

// The first longest run of two or more zero pieces, which "::" replaces.
std::optional<std::size_t> compressed_run(const Ipv6Address& address) {
    std::optional<std::size_t> best;
    // Starting at 1 means a lone zero piece is never compressed. The strict comparison keeps the
    // first of equally long runs, so {1,0,0,2,0,0,3,4} compresses at index 1.
    std::size_t best_length = 1;
    for (std::size_t start = 0; start < 8;) {
        std::size_t end = start;
        while (end < 8 && address[end] == 0) {
            ++end;
        }
        if (end - start > best_length) {
            best = start;
            best_length = end - start;
        }
        start = end == start ? start + 1 : end;
    }
    return best;
}

std::string serialise_ipv6(const Ipv6Address& address) {
    constexpr std::string_view kHex = "0123456789abcdef";
    const auto compress = compressed_run(address);
    std::string out;
    bool skipping_zeros = false;
    for (std::size_t index = 0; index < 8; ++index) {
        if (skipping_zeros && address[index] == 0) {
            continue;
        }
        skipping_zeros = false;
        if (compress == index) {
            // The piece before the run has already written its ':', so only one more is added
            // unless the run starts the address, as in "1::2" and "::1".
            out += index == 0 ? "::" : ":";
            skipping_zeros = true;
            continue;
        }
        std::string piece;
        // Writes lower-case hex without leading zeros; the empty check makes a zero piece print as
        // "0".
        for (auto value = address[index]; value != 0 || piece.empty(); value >>= 4) {
            piece.insert(piece.begin(), kHex[value & 0xF]);
        }
        out += piece;
        if (index != 7) {
            out += ':';
        }
    }
    return out;
}

std::expected<std::string, UrlError> parse_bracketed_ipv6(std::string_view input) {
    // The caller has seen the '['. The text between the brackets is parsed and written back
    // canonically, so "[0:0::1]" becomes "[::1]".
    if (!input.ends_with(']')) {
        return failure("invalid IPv6 address");
    }
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) {
        return failure("invalid IPv6 address");
    }
    return '[' + serialise_ipv6(*address) + ']';
}

std::expected<std::string, UrlError> parse_opaque_host(std::string_view input) {
    // '%' is not a forbidden host code point, so existing escapes pass this check.
    if (std::ranges::any_of(input, is_forbidden_host_code_point)) {
        return failure("invalid domain character");
    }
    std::string host;
    append_percent_encoded(host, input, EncodeSet::c0_control);
    return host;
}

bool has_punycode_label(std::string_view domain) {
    // Runs on lower-cased text, so "XN--" is caught too.
    return std::ranges::any_of(split_on_dots(domain),
                               [](std::string_view label) { return label.starts_with("xn--"); });
}

std::expected<std::string, UrlError> parse_domain(std::string_view input) {
    // Decoding first means "%41" is treated as 'A', and an encoded forbidden character such as
    // "%2F" is refused below.
    auto domain = percent_decode(input);
    // Mapping and validating non-ASCII or punycode labels needs the IDNA tables; refusing
    // them is safer than passing through a host that a browser would read differently.
    if (std::ranges::any_of(domain, [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        return failure("international domain names are not supported");
    }
    std::ranges::transform(domain, domain.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
    });
    if (domain.empty()) {
        return failure("empty host");
    }
    if (std::ranges::any_of(domain, is_forbidden_domain_code_point)) {
        return failure("invalid domain character");
    }
    if (has_punycode_label(domain)) {
        return failure("international domain names are not supported");
    }
    if (ends_in_a_number(domain)) {
        return parse_ipv4(domain);
    }
    return domain;
}

}  // namespace

// A leading '[' selects IPv6 for both special and opaque hosts. Otherwise `is_opaque` picks the
// opaque path, which skips decoding, lower-casing and IPv4.
std::expected<std::string, UrlError> parse_host(std::string_view input, bool is_opaque) {
    if (input.starts_with('[')) {
        return parse_bracketed_ipv6(input);
    }
    return is_opaque ? parse_opaque_host(input) : parse_domain(input);
}

}  // namespace velto::url_detail
