// Signatures made by the minisign program, and every way one can be wrong.
#include "plugins/updater/update_signature.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "minisign_keys.hpp"
#include "support/base64.hpp"

namespace velto {
namespace {

using test::base64_of;

const std::string kArchive = "archive bytes\x01\x02";

std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Unwraps with value(), so the input must already be valid base64.
std::string decoded(const std::string& base64) {
    const auto bytes = decode_base64(base64).value();
    return {bytes.begin(), bytes.end()};
}

// The signature file's lines changed by `edit`, written back as the setting's base64.
std::string edited(const std::string& signature,
                   const std::function<void(std::vector<std::string>&)>& edit) {
    // The setting is the base64 of the whole signature file: it is decoded, split into lines,
    // edited and encoded again.
    std::vector<std::string> lines;
    std::string text = decoded(signature);
    // Splits on '\n' only, so a "\r" stays in the line. A final newline adds no empty line:
    // "a\nb\n" gives "a" and "b". Rejoining adds "\n" after every line.
    for (std::size_t at = 0; at < text.size();) {
        const auto end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    edit(lines);
    std::string joined;
    for (const auto& line : lines) {
        joined += line + "\n";
    }
    return base64_of(joined);
}

// Flips one byte inside the base64 of the given line.
std::string flip_inner_byte(const std::string& line, std::size_t index) {
    // index counts decoded bytes, not base64 characters, and must be below the decoded length. XOR
    // with 1 changes a single bit.
    const auto bytes = decode_base64(line).value();
    std::string raw(bytes.begin(), bytes.end());
    raw[index] = static_cast<char>(raw[index] ^ 0x01);
    return base64_of(raw);
}

// Both key pairs are shared by every test in the suite and made once. other_ signs with a second
// key so that a key mismatch can be produced.
class UpdateSignature : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        keys_ = new test::MinisignKeys();
        other_ = new test::MinisignKeys();
    }
    static void TearDownTestSuite() {
        delete keys_;
        delete other_;
    }
    static test::MinisignKeys* keys_;
    static test::MinisignKeys* other_;
};
test::MinisignKeys* UpdateSignature::keys_ = nullptr;
test::MinisignKeys* UpdateSignature::other_ = nullptr;

// The assertion pins the start of the signature line, checking which kind sign produced before
// anything relies on it. sign(kArchive, true) gives the legacy kind.
TEST_F(UpdateSignature, AcceptsHashedAndLegacySignaturesAndCrlfFiles) {
    const auto hashed = keys_->sign(kArchive);
    ASSERT_EQ(decoded(hashed).substr(decoded(hashed).find('\n') + 1, 2), "RU") << "ED kind";
    EXPECT_TRUE(verify_update_signature(bytes_of(kArchive), hashed, keys_->public_key()));
    EXPECT_TRUE(verify_update_signature(bytes_of(kArchive), keys_->sign(kArchive, true),
                                        keys_->public_key()));
    // Appending "\r" to every line turns the file into CRLF form, which must still verify.
    const auto crlf = edited(hashed, [](auto& lines) {
        for (auto& line : lines) {
            line += "\r";
        }
    });
    EXPECT_TRUE(verify_update_signature(bytes_of(kArchive), crlf, keys_->public_key()));
}

// The decoded file's lines are, in minisign's layout, the untrusted comment, the signature line,
// the trusted comment and the global signature. In the signature line's decoded bytes, byte 1 lies
// in the two-byte algorithm, byte 2 in the eight-byte key id and byte 40 in the signature itself.
// A changed trusted comment breaks the global signature. Cutting the line to 40 base64 characters
// leaves 30 bytes, too short.
TEST_F(UpdateSignature, RefusesWhatWasNotSignedWithTheKey) {
    const auto good = keys_->sign(kArchive);
    const std::string changed_archive = std::string(kArchive).replace(0, 1, "A");
    // Valid base64 whose decoded text is not UTF-8. The expected message repeats the setting as
    // given.
    const std::string not_utf8 = base64_of("untrusted comment: \xff\n");
    const struct {
        const char* name;
        std::string archive;
        std::string signature;
        std::string key;
        std::string error;
    } cases[] = {
        {"other key", kArchive, other_->sign(kArchive), keys_->public_key(),
         "The signature was created with a different key than the one provided"},
        {"archive changed", changed_archive, good, keys_->public_key(),
         "The signature verification failed"},
        {"legacy, archive changed", changed_archive, keys_->sign(kArchive, true),
         keys_->public_key(), "The signature verification failed"},
        {"signature byte", kArchive,
         edited(good, [](auto& lines) { lines[1] = flip_inner_byte(lines[1], 40); }),
         keys_->public_key(), "The signature verification failed"},
        {"trusted comment", kArchive, edited(good, [](auto& lines) { lines[2] += "x"; }),
         keys_->public_key(), "The signature verification failed"},
        {"global signature", kArchive,
         edited(good, [](auto& lines) { lines[3] = flip_inner_byte(lines[3], 3); }),
         keys_->public_key(), "The signature verification failed"},
        {"algorithm", kArchive,
         edited(good, [](auto& lines) { lines[1] = flip_inner_byte(lines[1], 1); }),
         keys_->public_key(), "This signature algorithm is not supported by this implementation"},
        {"key id", kArchive,
         edited(good, [](auto& lines) { lines[1] = flip_inner_byte(lines[1], 2); }),
         keys_->public_key(),
         "The signature was created with a different key than the one provided"},
        {"missing lines", kArchive, edited(good, [](auto& lines) { lines.resize(2); }),
         keys_->public_key(), "Invalid encoding in minisign data"},
        {"no trusted prefix", kArchive, edited(good, [](auto& lines) { lines[2] = "comment: x"; }),
         keys_->public_key(), "Invalid encoding in minisign data"},
        {"short inner line", kArchive,
         edited(good, [](auto& lines) { lines[1] = lines[1].substr(0, 40); }), keys_->public_key(),
         "Invalid encoding in minisign data"},
        {"outer base64", kArchive, "!" + good, keys_->public_key(), "Invalid symbol 33, offset 0."},
        {"key base64", kArchive, good, "QQ", "Invalid padding"},
        {"not UTF-8", kArchive, not_utf8, keys_->public_key(),
         "The signature " + not_utf8 +
             " could not be decoded, please check if it is a valid base64 string. The signature "
             "must be the contents of the `.sig` file generated by the Velto bundler, as a "
             "string."},
    };
    // Every row must fail with exactly its text, so each failure is told apart by message, not
    // just refused.
    for (const auto& c : cases) {
        const auto verified = verify_update_signature(bytes_of(c.archive), c.signature, c.key);
        ASSERT_FALSE(verified) << c.name;
        EXPECT_EQ(verified.error(), c.error) << c.name;
    }
}

// Decoding is strict. "aGk=" is "hi"; its last symbol k is 36, binary 100100, whose two unused low
// bits are zero. In "aGl=" the symbol l (108 in ASCII) is 37, binary 100101, so a bit is left over
// and it fails at offset 2. "=" (61) is allowed only as final padding, and missing padding fails.
TEST(Base64, DecodesCanonicalTextOnly) {
    EXPECT_EQ(decode_base64("aGk=").value(), (std::vector<std::uint8_t>{'h', 'i'}));
    EXPECT_EQ(decode_base64("").value(), std::vector<std::uint8_t>{});
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"aGk", "Invalid padding"},
        {"aGl=", "Invalid last symbol 108, offset 2."},
        {"a", "Invalid input length: 1"},
        {"a=Gk", "Invalid symbol 61, offset 1."},
        {"aGk===", "Invalid symbol 61, offset 3."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode_base64(c.text).error(), c.error) << c.text;
    }
}

}  // namespace
}  // namespace velto
