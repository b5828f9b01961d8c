/*
 * Compiles regular expressions with PCRE2 in UTF and Unicode-property mode and searches UTF-8 text
 * with them. Before compiling, spell_out_word_classes rewrites each \w, and each \W outside
 * brackets, into explicit Unicode property classes. Code owns the compiled pattern, and copies of
 * a UnicodeRegex share it through a shared pointer. Each search creates its own match block, so
 * concurrent searches do not share one.
 */
#include "support/unicode_regex.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace velto {

struct UnicodeRegex::Code {
    explicit Code(pcre2_code* compiled) : code(compiled) {}
    ~Code() { pcre2_code_free(code); }
    Code(const Code&) = delete;
    Code& operator=(const Code&) = delete;
    pcre2_code* code;
};

namespace {

// Letters, marks, decimal digits and connector punctuation, without brackets so the list can also
// go inside an existing class.
constexpr std::string_view kWordMembers = R"(\p{L}\p{M}\p{Nd}\p{Pc})";

struct MatchData {
    explicit MatchData(const pcre2_code* code)
        : data(pcre2_match_data_create_from_pattern(code, nullptr)) {}
    ~MatchData() { pcre2_match_data_free(data); }
    MatchData(const MatchData&) = delete;
    MatchData& operator=(const MatchData&) = delete;
    pcre2_match_data* data;
};

struct CompileContext {
    // Line feed alone ends a line, so "." matches a carriage return and "$" does not stop before
    // one. A null context from a failed allocation leaves PCRE2's defaults.
    CompileContext() : context(pcre2_compile_context_create(nullptr)) {
        if (context != nullptr) {
            pcre2_set_newline(context, PCRE2_NEWLINE_LF);
        }
    }
    ~CompileContext() { pcre2_compile_context_free(context); }
    CompileContext(const CompileContext&) = delete;
    CompileContext& operator=(const CompileContext&) = delete;
    pcre2_compile_context* context;
};

// A negative length means no message was copied, and the generic text is returned instead.
std::string error_text(int code) {
    PCRE2_UCHAR message[256];
    const int length = pcre2_get_error_message(code, message, sizeof message);
    return length < 0 ? "invalid regular expression"
                      : std::string(reinterpret_cast<const char*>(message),
                                    static_cast<std::size_t>(length));
}

// Inside brackets: the position after a class's opening "[" or "[^", where "]" is a member.
std::size_t class_body_start(std::string_view pattern, std::size_t open) {
    std::size_t at = open + 1;
    if (at < pattern.size() && pattern[at] == '^') {
        ++at;
    }
    if (at < pattern.size() && pattern[at] == ']') {
        ++at;
    }
    return at;
}

}  // namespace

// Walks the pattern once, tracking only whether it is inside a bracket class. Every backslash
// takes the next character with it, so "\\w" stays an escaped backslash followed by a plain
// letter. "\w+" becomes "[\p{L}\p{M}\p{Nd}\p{Pc}]+", and "[\w-]" gets the members without extra
// brackets. "\W" inside a class is copied unchanged.
std::string spell_out_word_classes(std::string_view pattern) {
    std::string out;
    out.reserve(pattern.size());
    bool in_class = false;
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        const char c = pattern[at];
        if (c == '\\' && at + 1 < pattern.size()) {
            const char escaped = pattern[++at];
            if (escaped == 'w') {
                out += in_class ? std::string(kWordMembers) : "[" + std::string(kWordMembers) + "]";
            } else if (escaped == 'W' && !in_class) {
                out += "[^" + std::string(kWordMembers) + "]";
            } else {
                out += c;
                out += escaped;
            }
            continue;
        }
        if (!in_class && c == '[') {
            const std::size_t body = class_body_start(pattern, at);
            out.append(pattern.substr(at, body - at));
            // The loop's increment then lands on the first byte of the body, so a leading "]" as
            // in "[]a]" is copied and never closes the class.
            at = body - 1;
            in_class = true;
            continue;
        }
        if (in_class && c == '[' && at + 1 < pattern.size() && pattern[at + 1] == ':') {
            // A POSIX class such as "[:alpha:]" holds a "]" of its own.
            const std::size_t close = pattern.find(":]", at + 2);
            // Without a closing ":]" the "[" is copied as an ordinary member.
            if (close != std::string_view::npos) {
                out.append(pattern.substr(at, close + 2 - at));
                at = close + 1;
                continue;
            }
        }
        if (in_class && c == ']') {
            in_class = false;
        }
        out += c;
    }
    return out;
}

std::expected<UnicodeRegex, std::string> UnicodeRegex::compile(std::string_view pattern) {
    const std::string spelled = spell_out_word_classes(pattern);
    CompileContext context;
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(spelled.data()), spelled.size(),
                                     PCRE2_UTF | PCRE2_UCP, &error, &offset, context.context);
    if (code == nullptr) {
        return std::unexpected(error_text(error));
    }
    // The stored text is the pattern as given, not the rewritten one. The shared pointer frees the
    // compiled code when the last copy goes.
    return UnicodeRegex(std::string(pattern), std::make_shared<const Code>(code));
}

bool UnicodeRegex::search(std::string_view text) const {
    // A null block, from a failed allocation, counts as no match.
    MatchData match(code_->code);
    if (match.data == nullptr) {
        return false;
    }
    // Negative results are no match or an error, invalid UTF-8 included.
    return pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0,
                       match.data, nullptr) > 0;
}

}  // namespace velto
