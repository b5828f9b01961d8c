/*
 * Tests velto::encode_z85, which turns each group of four bytes into five characters: fixed
 * vectors give exact texts, and two more tests check the output length and the rejection of a
 * length that is not a multiple of four.
 */
#include "support/z85.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/fatal_error.hpp"

namespace {

struct Z85Case {
    std::vector<std::uint8_t> bytes;
    std::string text;
};

// GoogleTest calls this to print a parameter, so a failing case is shown by its expected text and
// not as raw bytes.
void PrintTo(const Z85Case& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class Z85Encoding : public testing::TestWithParam<Z85Case> {};

// The last two vectors show the order of digits: 84 is the largest value of one base-85 digit, so
// it changes only the last character, and 85 carries into the character before it.
TEST_P(Z85Encoding, EncodesEachGroupBigEndian) {
    EXPECT_EQ(velto::encode_z85(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, Z85Encoding,
    testing::Values(Z85Case{{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B}, "HelloWorld"},
                    Z85Case{{}, ""}, Z85Case{{0, 0, 0, 0}, "00000"},
                    // The largest group uses the top of the alphabet.
                    Z85Case{{0xFF, 0xFF, 0xFF, 0xFF}, "%nSc0"}, Z85Case{{0, 0, 0, 84}, "0000#"},
                    Z85Case{{0, 0, 0, 85}, "00010"}));

// Sixteen bytes are four groups, and each group gives five characters, so 4 × 5 = 20.
TEST(Z85, SixteenBytesGiveTwentyCharacters) {
    const std::vector<std::uint8_t> key(16, 0xA5);
    EXPECT_EQ(velto::encode_z85(key).size(), 20U);
}

// Five bytes leave one byte over after the first group, so the encoder throws FatalError.
TEST(Z85, RefusesALengthThatIsNotAMultipleOfFour) {
    const std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5};
    EXPECT_THROW(velto::encode_z85(bytes), velto::FatalError);
}

}  // namespace
