/*
 * Checks that error_quote keeps at most kErrorQuoteCharacters characters and appends an ellipsis
 * only when the input was longer. One-, two- and four-byte characters are used, so a cut counted
 * in bytes would split a character or keep the wrong amount.
 */
#include "support/error_quote.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using velto::error_quote;
using velto::kErrorQuoteCharacters;

const std::string kEllipsis = "\u2026";

// Returns piece repeated times times, empty for zero.
std::string repeated(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// Characters, not bytes: a cut never splits one, so the error stays UTF-8.
TEST(ErrorQuote, KeepsTheFirstCharactersAndMarksTheCut) {
    const struct {
        std::string input;
        std::string quoted;
    } cases[] = {
        {"", ""},
        {repeated("a", kErrorQuoteCharacters), repeated("a", kErrorQuoteCharacters)},
        {repeated("a", kErrorQuoteCharacters + 1),
         repeated("a", kErrorQuoteCharacters) + kEllipsis},
        {repeated("\u00e9", kErrorQuoteCharacters), repeated("\u00e9", kErrorQuoteCharacters)},
        {repeated("\u00e9", 50'000), repeated("\u00e9", kErrorQuoteCharacters) + kEllipsis},
        {repeated("\U0001F600", kErrorQuoteCharacters + 1),
         repeated("\U0001F600", kErrorQuoteCharacters) + kEllipsis},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_quote(c.input), c.quoted) << c.input.size() << " bytes";
    }
}

}  // namespace
