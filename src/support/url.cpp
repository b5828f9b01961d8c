/*
 * Parses absolute URLs and serialises them, following the standard's state machine for the case
 * with no base URL. parse_web_address rejects bad UTF-8, then trims and strips the input.
 * UrlParser feeds the result one byte at a time to the current state, ending with one end-of-input
 * marker. A state that decrements the pointer has its byte read again by the next state. Path
 * segments collect in a list and are joined only when the input is done. Url's methods derive the
 * port, serialisation and origin from the fields the parser filled.
 */
#include "support/url.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "support/url_host.hpp"
#include "support/url_percent_encoding.hpp"

namespace velto {
namespace {

using url_detail::append_percent_encoded;
using url_detail::EncodeSet;

struct SpecialScheme {
    std::string_view name;
    std::optional<std::uint16_t> default_port;
};

// Schemes the parser treats as special, each with the port that is dropped when written
// explicitly. File has no default port.
constexpr std::array<SpecialScheme, 6> kSpecialSchemes = {{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

const SpecialScheme* find_special_scheme(std::string_view scheme) {
    const auto found = std::ranges::find(kSpecialSchemes, scheme, &SpecialScheme::name);
    return found == kSpecialSchemes.end() ? nullptr : &*found;
}

// Only these schemes get a scheme-host-port origin; every other scheme except blob gives "null".
constexpr std::array<std::string_view, 5> kTupleOriginSchemes = {"http", "https", "ws", "wss",
                                                                 "ftp"};

std::unexpected<UrlError> failure(std::string message) {
    return std::unexpected(UrlError{std::move(message)});
}

bool is_alpha(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(int c) {
    return c >= '0' && c <= '9';
}
char to_lower(int c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

std::string lower(std::string_view text) {
    std::string out;
    for (const char c : text) {
        out += to_lower(static_cast<unsigned char>(c));
    }
    return out;
}

// The segment is lowercased first, so "%2E." and ".%2E" match as well.
bool is_double_dot_segment(std::string_view segment) {
    const auto text = lower(segment);
    return text == ".." || text == ".%2e" || text == "%2e." || text == "%2e%2e";
}

bool is_single_dot_segment(std::string_view segment) {
    return segment == "." || lower(segment) == "%2e";
}

bool is_windows_drive_letter(std::string_view text) {
    return text.size() == 2 && is_alpha(static_cast<unsigned char>(text[0])) &&
           (text[1] == ':' || text[1] == '|');
}

bool is_normalised_windows_drive_letter(std::string_view text) {
    return is_windows_drive_letter(text) && text[1] == ':';
}

// Lead bytes 0x80 to 0xC1 are rejected at once, and 0xF5 and above are rejected through a zero
// length. The smallest table rejects overlong forms: E0 80 80 decodes to 0, below 0x800. F4 90 80
// 80 decodes to 0x110000, above the last code point, and encoded surrogates are rejected too.
bool is_valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        std::uint32_t code_point = lead;
        if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code_point = lead & 0x07U;
        } else if (lead >= 0xE0) {
            length = lead <= 0xEF ? 3 : 0;
            code_point = lead & 0x0FU;
        } else if (lead >= 0xC2) {
            length = 2;
            code_point = lead & 0x1FU;
        } else if (lead >= 0x80) {
            return false;
        }
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code_point = code_point << 6 | (next & 0x3FU);
        }
        const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code_point < smallest[length] || code_point > 0x10FFFF ||
            (code_point >= 0xD800 && code_point <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

// Leading and trailing C0 controls and spaces go, and so does every tab and newline.
std::string preprocess(std::string_view input) {
    // The byte is compared unsigned, so bytes of multi-byte characters, 0x80 and above, are kept.
    const auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!input.empty() && is_c0_or_space(input.front())) {
        input.remove_prefix(1);
    }
    while (!input.empty() && is_c0_or_space(input.back())) {
        input.remove_suffix(1);
    }
    std::string cleaned;
    std::ranges::copy_if(input, std::back_inserter(cleaned),
                         [](char c) { return c != '\t' && c != '\n' && c != '\r'; });
    return cleaned;
}

constexpr int kEndOfInput = -1;

// The basic URL parser of the standard, without a base URL or a state override.
class UrlParser {
  public:
    explicit UrlParser(std::string input) : input_(std::move(input)) {}

    // Each pass feeds the byte at the pointer, or the end marker once the pointer reaches the
    // size, then advances. The loop breaks only after the step at the end, so every state sees the
    // end marker. A state that steps back at the end has the marker fed again to its successor.
    std::expected<Url, UrlError> run() {
        for (;;) {
            if (auto step = run_state(current()); !step) {
                return std::unexpected(std::move(step.error()));
            }
            if (pointer_ >= static_cast<std::ptrdiff_t>(input_.size())) {
                break;
            }
            ++pointer_;
        }
        finish_path();
        return std::move(url_);
    }

  private:
    enum class State {
        scheme_start,
        scheme,
        special_authority_slashes,
        special_authority_ignore_slashes,
        path_or_authority,
        authority,
        host,
        port,
        file,
        file_slash,
        file_host,
        path_start,
        path,
        opaque_path,
        query,
        fragment,
    };

    using Step = std::expected<void, UrlError>;

    int current() const { return at(pointer_); }

    // Out-of-range indexes, including -1, give the end marker. Bytes come back as 0 to 255, so
    // none is mistaken for it.
    int at(std::ptrdiff_t index) const {
        if (index < 0 || index >= static_cast<std::ptrdiff_t>(input_.size())) {
            return kEndOfInput;
        }
        return static_cast<unsigned char>(input_[static_cast<std::size_t>(index)]);
    }

    // Looks past the current byte: in "foo:/x" with the pointer on ':', the rest is "/x".
    bool remaining_starts_with(std::string_view text) const {
        const auto next = static_cast<std::size_t>(pointer_ + 1);
        return next <= input_.size() && std::string_view(input_).substr(next).starts_with(text);
    }

    bool is_special() const { return special_ != nullptr; }

    // '/' ends a segment everywhere, '\' only in special URLs.
    bool is_separator(int c) const { return c == '/' || (is_special() && c == '\\'); }

    bool ends_authority(int c) const {
        return c == kEndOfInput || is_separator(c) || c == '?' || c == '#';
    }

    Step run_state(int c) {
        switch (state_) {
            case State::scheme_start:
                return scheme_start(c);
            case State::scheme:
                return scheme(c);
            case State::special_authority_slashes:
                state_ = State::special_authority_ignore_slashes;
                if (c == '/' && remaining_starts_with("/")) {
                    ++pointer_;
                } else {
                    --pointer_;
                }
                return {};
            case State::special_authority_ignore_slashes:
                if (c != '/' && c != '\\') {
                    state_ = State::authority;
                    --pointer_;
                }
                return {};
            case State::path_or_authority:
                if (c == '/') {
                    state_ = State::authority;
                } else {
                    state_ = State::path;
                    --pointer_;
                }
                return {};
            case State::authority:
                return authority(c);
            case State::host:
                return host(c);
            case State::port:
                return port(c);
            case State::file:
                // Every file URL gets a host, empty unless file_host finds one, so it serialises
                // with "//".
                url_.host = "";
                state_ = c == '/' || c == '\\' ? State::file_slash : State::path;
                if (state_ == State::path) {
                    --pointer_;
                }
                return {};
            case State::file_slash:
                if (c == '/' || c == '\\') {
                    state_ = State::file_host;
                } else {
                    state_ = State::path;
                    --pointer_;
                }
                return {};
            case State::file_host:
                return file_host(c);
            case State::path_start:
                path_start(c);
                return {};
            case State::path:
                path(c);
                return {};
            case State::opaque_path:
                opaque_path(c);
                return {};
            case State::query:
                query(c);
                return {};
            case State::fragment:
                if (c != kEndOfInput) {
                    append_percent_encoded(*url_.fragment, std::string(1, static_cast<char>(c)),
                                           EncodeSet::fragment);
                }
                return {};
        }
        return {};
    }

    Step scheme_start(int c) {
        if (!is_alpha(c)) {
            return failure("relative URL without a base");
        }
        buffer_ += to_lower(c);
        state_ = State::scheme;
        return {};
    }

    Step scheme(int c) {
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
            buffer_ += to_lower(c);
            return {};
        }
        if (c != ':') {
            return failure("relative URL without a base");
        }
        url_.scheme = std::move(buffer_);
        buffer_.clear();
        // special_ stays null for non-special schemes; is_separator, the host check and the
        // default-port check all depend on it.
        special_ = find_special_scheme(url_.scheme);
        if (url_.scheme == "file") {
            state_ = State::file;
        } else if (is_special()) {
            state_ = State::special_authority_slashes;
        } else if (remaining_starts_with("/")) {
            state_ = State::path_or_authority;
            ++pointer_;
        } else {
            // Anything else, as in "mailto:x", gets an opaque path written directly into
            // url_.path.
            opaque_path_ = true;
            state_ = State::opaque_path;
        }
        return {};
    }

    Step authority(int c) {
        if (c == '@') {
            if (at_sign_seen_) {
                buffer_.insert(0, "%40");
            }
            at_sign_seen_ = true;
            append_credentials();
            buffer_.clear();
            return {};
        }
        if (ends_authority(c)) {
            if (at_sign_seen_ && buffer_.empty()) {
                return failure("empty host");
            }
            pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
            buffer_.clear();
            state_ = State::host;
            return {};
        }
        buffer_ += static_cast<char>(c);
        return {};
    }

    // The first ':' switches to the password for good, also across later '@' signs. Later colons
    // are encoded into the password.
    void append_credentials() {
        for (const char c : buffer_) {
            if (c == ':' && !password_token_seen_) {
                password_token_seen_ = true;
                continue;
            }
            append_percent_encoded(password_token_seen_ ? url_.password : url_.username,
                                   std::string_view(&c, 1), EncodeSet::userinfo);
        }
    }

    Step host(int c) {
        // Brackets keep the colons of an IPv6 address such as "[::1]" from starting a port.
        if (c == ':' && !inside_brackets_) {
            if (buffer_.empty()) {
                return failure("empty host");
            }
            if (auto parsed = take_host(); !parsed) {
                return parsed;
            }
            state_ = State::port;
            return {};
        }
        if (ends_authority(c)) {
            --pointer_;
            if (is_special() && buffer_.empty()) {
                return failure("empty host");
            }
            if (auto parsed = take_host(); !parsed) {
                return parsed;
            }
            state_ = State::path_start;
            return {};
        }
        if (c == '[') {
            inside_brackets_ = true;
        } else if (c == ']') {
            inside_brackets_ = false;
        }
        buffer_ += static_cast<char>(c);
        return {};
    }

    Step take_host() {
        auto parsed = url_detail::parse_host(buffer_, !is_special());
        if (!parsed) {
            return std::unexpected(std::move(parsed.error()));
        }
        url_.host = std::move(*parsed);
        buffer_.clear();
        return {};
    }

    Step port(int c) {
        if (is_digit(c)) {
            buffer_ += static_cast<char>(c);
            return {};
        }
        if (!ends_authority(c)) {
            return failure("invalid port number");
        }
        if (!buffer_.empty()) {
            std::uint32_t value = 0;
            for (const char digit : buffer_) {
                value = value * 10 + static_cast<std::uint32_t>(digit - '0');
                if (value > 65535) {
                    return failure("invalid port number");
                }
            }
            const auto number = static_cast<std::uint16_t>(value);
            if (special_ == nullptr || special_->default_port != number) {
                url_.port = number;
            }
            buffer_.clear();
        }
        state_ = State::path_start;
        // The terminator is read again by path_start.
        --pointer_;
        return {};
    }

    Step file_host(int c) {
        if (!ends_authority(c)) {
            buffer_ += static_cast<char>(c);
            return {};
        }
        // The pointer goes back to the last byte of the host text, so the new state reads the
        // terminator next.
        --pointer_;
        // "file://C:/x" names a drive, not a host: the letter goes to the path.
        if (is_windows_drive_letter(buffer_)) {
            state_ = State::path;
            return {};
        }
        if (!buffer_.empty()) {
            if (auto parsed = take_host(); !parsed) {
                return parsed;
            }
            if (url_.host == "localhost") {
                url_.host = "";
            }
        }
        state_ = State::path_start;
        return {};
    }

    void path_start(int c) {
        if (is_special()) {
            state_ = State::path;
            if (c != '/' && c != '\\') {
                --pointer_;
            }
        } else if (c == '?') {
            url_.query = "";
            state_ = State::query;
        } else if (c == '#') {
            url_.fragment = "";
            state_ = State::fragment;
        } else if (c != kEndOfInput) {
            state_ = State::path;
            if (c != '/') {
                --pointer_;
            }
        }
    }

    void shorten_path() {
        if (url_.scheme == "file" && segments_.size() == 1 &&
            is_normalised_windows_drive_letter(segments_.front())) {
            return;
        }
        if (!segments_.empty()) {
            segments_.pop_back();
        }
    }

    void path(int c) {
        if (!ends_authority(c)) {
            append_percent_encoded(buffer_, std::string(1, static_cast<char>(c)), EncodeSet::path);
            return;
        }
        if (is_double_dot_segment(buffer_)) {
            shorten_path();
            if (!is_separator(c)) {
                segments_.emplace_back();
            }
        } else if (is_single_dot_segment(buffer_)) {
            if (!is_separator(c)) {
                segments_.emplace_back();
            }
        } else {
            // Only the first segment of a file path is taken as a drive, with '|' rewritten: "C|"
            // becomes "C:".
            if (url_.scheme == "file" && segments_.empty() && is_windows_drive_letter(buffer_)) {
                buffer_[1] = ':';
            }
            segments_.push_back(buffer_);
        }
        buffer_.clear();
        if (c == '?') {
            // The query and fragment are set to empty on entry, so their states can append through
            // the optional.
            url_.query = "";
            state_ = State::query;
        } else if (c == '#') {
            url_.fragment = "";
            state_ = State::fragment;
        }
    }

    // In "mailto:a ?x" the space before '?' becomes "%20". Other bytes go through the C0-control
    // set, and the end marker adds nothing.
    void opaque_path(int c) {
        if (c == '?') {
            url_.query = "";
            state_ = State::query;
        } else if (c == '#') {
            url_.fragment = "";
            state_ = State::fragment;
        } else if (c == ' ' && (remaining_starts_with("?") || remaining_starts_with("#"))) {
            // Written without its query and fragment, the path would end in a space, which
            // the parser strips: the serialisation would not parse back.
            url_.path += "%20";
        } else if (c != kEndOfInput) {
            append_percent_encoded(url_.path, std::string(1, static_cast<char>(c)),
                                   EncodeSet::c0_control);
        }
    }

    // The query is buffered raw and encoded in one go when '#' or the end arrives, with the
    // special set for special schemes.
    void query(int c) {
        if (c != '#' && c != kEndOfInput) {
            buffer_ += static_cast<char>(c);
            return;
        }
        append_percent_encoded(*url_.query, buffer_,
                               is_special() ? EncodeSet::special_query : EncodeSet::query);
        buffer_.clear();
        if (c == '#') {
            url_.fragment = "";
            state_ = State::fragment;
        }
    }

    void finish_path() {
        if (opaque_path_) {
            return;
        }
        for (const auto& segment : segments_) {
            url_.path += '/';
            url_.path += segment;
        }
    }

    std::string input_;
    std::ptrdiff_t pointer_ = 0;
    State state_ = State::scheme_start;
    std::string buffer_;
    bool at_sign_seen_ = false;
    bool inside_brackets_ = false;
    bool password_token_seen_ = false;
    bool opaque_path_ = false;
    const SpecialScheme* special_ = nullptr;
    std::vector<std::string> segments_;
    Url url_;
};

}  // namespace

bool Url::is_special() const {
    return find_special_scheme(scheme) != nullptr;
}

std::optional<std::uint16_t> Url::effective_port() const {
    if (port) {
        return port;
    }
    const auto* special = find_special_scheme(scheme);
    return special == nullptr ? std::nullopt : special->default_port;
}

// User info is written only when a user name or password exists, and the ':' only with a password.
std::string Url::serialize() const {
    std::string out = scheme + ':';
    if (host) {
        out += "//";
        if (!username.empty() || !password.empty()) {
            out += username;
            if (!password.empty()) {
                out += ':' + password;
            }
            out += '@';
        }
        out += *host;
        if (port) {
            out += ':' + std::to_string(*port);
        }
    } else if (path.starts_with("//")) {
        // Without "/." the path's empty first segment would read back as a host.
        out += "/.";
    }
    // A hostless path "//p", parsed from "foo:/.//p", is thus written back as "foo:/.//p".
    out += path;
    if (query) {
        out += '?' + *query;
    }
    if (fragment) {
        out += '#' + *fragment;
    }
    return out;
}

std::string Url::origin() const {
    if (scheme == "blob") {
        const auto inner = parse_web_address(path);
        if (inner && (inner->scheme == "http" || inner->scheme == "https")) {
            return inner->origin();
        }
        return "null";
    }
    if (std::ranges::find(kTupleOriginSchemes, scheme) == kTupleOriginSchemes.end() || !host) {
        return "null";
    }
    std::string out = scheme + "://" + *host;
    if (port) {
        out += ':' + std::to_string(*port);
    }
    return out;
}

std::expected<Url, UrlError> parse_web_address(std::string_view input) {
    // UTF-8 is checked on the raw input, before trimming.
    if (!is_valid_utf8(input)) {
        return failure("invalid UTF-8");
    }
    return UrlParser(preprocess(input)).run();
}

}  // namespace velto
