/*
 * Compiles a glob text into tokens (literal byte runs, any-character, any-run, character sets)
 * kept in one immutable Compiled form shared by every copy of the pattern, and matches labels
 * against it. parse_label_pattern walks the text once: read_set reads each set, and neighbouring
 * literal characters are merged. It then marks a pattern that is one literal, or one literal
 * followed by a "*", so that matches compares those directly. Other patterns go token by token
 * through match_one, with read_character decoding label characters, and on a mismatch fall back to
 * the latest "*".
 */
#include "support/glob.hpp"

#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

namespace velto {
namespace {

// One character of a text: its code point and its length in bytes. A byte that does not
// start a valid UTF-8 sequence stands for itself, mapped above the Unicode range so that it
// equals only the same stray byte.
struct Character {
    char32_t code_point;
    std::size_t length;
};

// Stray bytes are always 0x80 or above, so adding the byte gives 0x110080 to 0x1101FF. That lies
// past every valid code point, so a stray byte never equals a decoded character.
constexpr char32_t kStrayByteBase = 0x110000;

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

Character read_character(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // Every failing path below answers this one-byte character, so the caller moves on by a single
    // byte and tries again at the next one.
    const Character stray{kStrayByteBase + lead, 1};
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t length = 0;
    char32_t code_point = 0;
    char32_t smallest = 0;
    // The lead byte's high bits give the length and its low bits the first payload bits. smallest
    // is the least code point that needs this length. For example, 0xC3 0xA9 starts with 0x03 and
    // becomes (0x03 << 6) | 0x29 = 0xE9.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code_point = lead & 0x1Fu, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code_point = lead & 0x0Fu, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code_point = lead & 0x07u, smallest = 0x10000;
    } else {
        return stray;
    }
    // A sequence cut off by the end of the text counts as a stray byte, not as an error.
    if (at + length > text.size()) {
        return stray;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (!is_continuation(byte)) {
            return stray;
        }
        code_point = (code_point << 6) | (byte & 0x3Fu);
    }
    const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
    // Overlong forms are refused this way: 0xC0 0x80 decodes to 0, which is below 0x80, so the
    // pair reads as two stray bytes rather than as U+0000.
    if (code_point < smallest || code_point > 0x10FFFF || surrogate) {
        return stray;
    }
    return {code_point, length};
}

struct Literal {
    std::string bytes;
};
struct AnyCharacter {};
struct AnyRun {};
struct CharacterSet {
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;  // inclusive

    // Negation flips the result, so "[!a-c]" contains "d" but not "b".
    bool contains(char32_t code_point) const {
        bool found = false;
        for (const auto& [first, last] : ranges) {
            found = found || (code_point >= first && code_point <= last);
        }
        return found != negated;
    }
};

using Token = std::variant<Literal, AnyCharacter, AnyRun, CharacterSet>;

// The position is a byte offset into the pattern text, not a count of characters.
PatternError pattern_error(std::string_view text, std::size_t at, std::string_view reason) {
    return {"invalid glob pattern \"" + std::string(text) + "\": " + std::string(reason) +
            " at position " + std::to_string(at)};
}

// Reads the set that starts with the "[" at `open`; answers the set and the position after
// its closing "]".
std::expected<std::pair<CharacterSet, std::size_t>, PatternError> read_set(std::string_view text,
                                                                           std::size_t open) {
    CharacterSet set;
    std::size_t at = open + 1;
    if (at < text.size() && (text[at] == '!' || text[at] == '^')) {
        set.negated = true;
        ++at;
    }
    // A "]" at first_member is read as a member. So "[]a]" is the set of "]" and "a", while "[]"
    // alone runs to the end and is unclosed.
    const std::size_t first_member = at;
    while (at < text.size() && (text[at] != ']' || at == first_member)) {
        const Character low = read_character(text, at);
        at += low.length;
        // A "-" makes a range only when something other than the closing "]" follows it. In "[a-]"
        // both "a" and "-" are plain members. A leading "-" is read as low, so it is a member too.
        const bool range = at + 1 < text.size() && text[at] == '-' && text[at + 1] != ']';
        if (!range) {
            set.ranges.emplace_back(low.code_point, low.code_point);
            continue;
        }
        const Character high = read_character(text, at + 1);
        if (high.code_point < low.code_point) {
            // For "[z-a]", at - low.length points back at the "z" that starts the range.
            return std::unexpected(pattern_error(text, at - low.length, "reversed range"));
        }
        set.ranges.emplace_back(low.code_point, high.code_point);
        at += 1 + high.length;
    }
    // The text ended before a closing "]", as in "[abc"; the error points at the opening bracket.
    if (at >= text.size()) {
        return std::unexpected(pattern_error(text, open, "unclosed character set"));
    }
    return std::pair{std::move(set), at + 1};
}

// Merging lets a run such as "ab" become one Literal, compared with a single starts_with. It also
// lets the shape check below see a plain name as one token.
void append_literal(std::vector<Token>& tokens, std::string_view bytes) {
    if (!tokens.empty()) {
        if (auto* last = std::get_if<Literal>(&tokens.back())) {
            last->bytes.append(bytes);
            return;
        }
    }
    tokens.emplace_back(Literal{std::string(bytes)});
}

// A Literal compares raw bytes. Any other token takes one decoded character. at moves only on
// success. AnyRun never arrives here, because matches handles it first.
bool match_one(const Token& token, std::string_view label, std::size_t& at) {
    if (const auto* literal = std::get_if<Literal>(&token)) {
        if (!label.substr(at).starts_with(literal->bytes)) {
            return false;
        }
        at += literal->bytes.size();
        return true;
    }
    // Once the label is used up, there is no character left for "?" or a set to take.
    if (at >= label.size()) {
        return false;
    }
    const Character character = read_character(label, at);
    if (const auto* set = std::get_if<CharacterSet>(&token);
        set != nullptr && !set->contains(character.code_point)) {
        return false;
    }
    at += character.length;
    return true;
}

}  // namespace

// Built once by parse_label_pattern and never changed afterwards, so copies of a LabelPattern can
// share one instance.
struct LabelPattern::Compiled {
    std::string text;
    std::vector<Token> tokens;  // literals merged, runs of "*" folded into one
    // Labels are mostly plain names or a prefix and "*": those compare directly.
    enum class Shape { general, exact, prefix } shape = Shape::general;
    std::string literal;  // the whole pattern (exact) or all before the "*" (prefix)
};

const std::string& LabelPattern::text() const {
    return compiled_->text;
}

std::expected<LabelPattern, PatternError> parse_label_pattern(std::string_view text) {
    auto compiled = std::make_shared<LabelPattern::Compiled>();
    compiled->text = text;
    auto& tokens = compiled->tokens;
    std::size_t at = 0;
    while (at < text.size()) {
        switch (text[at]) {
            case '*':
                // Consecutive stars fold into one, so "ab**" still gets the prefix shape.
                // Otherwise the matcher would also keep resume points that cannot lead to a
                // different result.
                if (tokens.empty() || !std::holds_alternative<AnyRun>(tokens.back())) {
                    tokens.emplace_back(AnyRun{});
                }
                ++at;
                break;
            case '?':
                tokens.emplace_back(AnyCharacter{});
                ++at;
                break;
            case '[': {
                auto set = read_set(text, at);
                if (!set) {
                    return std::unexpected(std::move(set.error()));
                }
                tokens.emplace_back(std::move(set->first));
                at = set->second;
                break;
            }
            default: {
                // Any other character is copied as its raw bytes (one byte for a stray byte), so a
                // literal compares byte for byte with the label.
                const std::size_t length = read_character(text, at).length;
                append_literal(tokens, text.substr(at, length));
                at += length;
            }
        }
    }
    // An empty pattern becomes exact with an empty literal, so it matches only the empty label.
    if (tokens.empty()) {
        compiled->shape = LabelPattern::Compiled::Shape::exact;
    } else if (const auto* literal = std::get_if<Literal>(&tokens.front())) {
        // Only a Literal followed by a single AnyRun counts as a prefix, e.g. "main-*" answers
        // label.starts_with("main-"). A lone "*" starts with AnyRun, so it stays general; matches
        // then returns true at once because the star is the last token.
        const bool prefix = tokens.size() == 2 && std::holds_alternative<AnyRun>(tokens.back());
        if (tokens.size() == 1 || prefix) {
            compiled->shape = prefix ? LabelPattern::Compiled::Shape::prefix
                                     : LabelPattern::Compiled::Shape::exact;
            compiled->literal = literal->bytes;
        }
    }
    return LabelPattern(std::move(compiled));
}

// Left to right; on a mismatch the latest "*" takes one more character and matching resumes
// after it. Earlier stars never need to grow, so this stays linear in practice and never
// backtracks exponentially.
bool LabelPattern::matches(std::string_view label) const {
    using Shape = Compiled::Shape;
    if (compiled_->shape == Shape::exact) {
        return label == compiled_->literal;
    }
    if (compiled_->shape == Shape::prefix) {
        return label.starts_with(compiled_->literal);
    }
    const auto& tokens = compiled_->tokens;
    std::size_t token = 0;
    std::size_t at = 0;
    // resume_token is the token after the latest star. resume_at is where that star's run
    // currently ends.
    std::size_t resume_token = 0;
    std::size_t resume_at = 0;
    bool have_star = false;
    while (true) {
        if (token < tokens.size()) {
            if (std::holds_alternative<AnyRun>(tokens[token])) {
                // A trailing star takes whatever is left of the label, including nothing.
                if (token + 1 == tokens.size()) {
                    return true;
                }
                have_star = true;
                resume_token = ++token;
                resume_at = at;
                continue;
            }
            if (match_one(tokens[token], label, at)) {
                ++token;
                continue;
            }
        } else if (at == label.size()) {
            return true;
        }
        // It fails when there is no star to grow, or when the star already covers the whole rest
        // of the label.
        if (!have_star || resume_at >= label.size()) {
            return false;
        }
        // The star grows by one whole character. For "*b" against "ab": "b" fails at 0, the star
        // takes "a", "b" matches at 1, and both ends are reached.
        resume_at += read_character(label, resume_at).length;
        at = resume_at;
        token = resume_token;
    }
}

}  // namespace velto
