// Regular expressions over UTF-8 text where "\w" is any Unicode letter, mark, decimal digit
// or connector punctuation and "." any character but a line feed. Searched, not anchored:
// a pattern anchors itself with "^" and "$".
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace velto {

class UnicodeRegex {
  public:
    // The pattern's error text when it does not compile.
    static std::expected<UnicodeRegex, std::string> compile(std::string_view pattern);

    // True when the pattern matches somewhere in `text`; text that is not UTF-8 never matches.
    // Safe from several threads at once.
    bool search(std::string_view text) const;

    // The pattern as written.
    const std::string& text() const { return text_; }

  private:
    struct Code;
    UnicodeRegex(std::string text, std::shared_ptr<const Code> code)
        : text_(std::move(text)), code_(std::move(code)) {}

    std::string text_;
    std::shared_ptr<const Code> code_;
};

// The pattern with each "\w" spelled out as the classes above ("\W" as their complement
// outside brackets), for an engine whose own "\w" knows letters and digits only.
std::string spell_out_word_classes(std::string_view pattern);

}  // namespace velto
