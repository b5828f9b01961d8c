// Glob patterns matched against a whole text, case-sensitively: window and web-view labels,
// and the address patterns of scopes.
//   "*"      any run of characters, the empty run and "/" included
//   "?"      exactly one character
//   "[...]"  one character of the set; "[!...]" or "[^...]" one character outside it;
//            "a-z" is a range; a "]" right after the opening (or after "!"/"^") belongs to the
//            set, as does a "-" at either end
//   other    the character itself
// Characters are UTF-8 code points; a byte that is not valid UTF-8 counts as one character.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "support/pattern_error.hpp"

namespace velto {

class LabelPattern {
  public:
    const std::string& text() const;
    bool matches(std::string_view label) const;

    // The compiled form follows from the text, so the text alone decides equality.
    bool operator==(const LabelPattern& other) const { return text() == other.text(); }

    struct Compiled;

  private:
    explicit LabelPattern(std::shared_ptr<const Compiled> compiled)
        : compiled_(std::move(compiled)) {}
    friend std::expected<LabelPattern, PatternError> parse_label_pattern(std::string_view text);

    // The text and its compiled form; immutable, so copies of a pattern share it.
    std::shared_ptr<const Compiled> compiled_;
};

std::expected<LabelPattern, PatternError> parse_label_pattern(std::string_view text);

}  // namespace velto
