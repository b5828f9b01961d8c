// Keys and signatures made by the minisign program, for tests of what it signs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velto::test {

std::string base64_of(const std::string& bytes);

// A key pair without a password in a directory of its own, removed with it.
class MinisignKeys {
  public:
    MinisignKeys();
    ~MinisignKeys();
    MinisignKeys(const MinisignKeys&) = delete;
    MinisignKeys& operator=(const MinisignKeys&) = delete;

    // The public-key file as base64, the form of the "pubkey" setting.
    std::string public_key() const;
    // The signature file of `bytes` as base64; `legacy` signs the bytes ("Ed") instead of
    // their hash ("ED").
    std::string sign(const std::string& bytes, bool legacy = false,
                     const std::string& trusted_comment = "timestamp:0") const;

  private:
    std::filesystem::path directory_;
};

}  // namespace velto::test
