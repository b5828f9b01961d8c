// A certificate authority made at test time, and one server certificate it signed for the
// loopback names ("localhost" and 127.0.0.1). Nothing is read from or trusted by the system.
#pragma once

#include <filesystem>
#include <string>

namespace velto::test {

struct TestAuthority {
    std::string authority_pem;    // the root to trust
    std::string certificate_pem;  // the server's certificate, signed by the root
    std::string private_key_pem;  // the server's key

    // A fresh authority and server certificate, valid from an hour ago for a day.
    static TestAuthority make();

    // Writes authority.pem, certificate.pem and key.pem into `directory` (created if needed).
    void write_to(const std::filesystem::path& directory) const;
};

}  // namespace velto::test
