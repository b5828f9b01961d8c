#include "test_authority.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <memory>
#include <stdexcept>

namespace velto::test {

namespace {

// Deleters that let unique_ptr release OpenSSL objects with their matching free functions, so an
// early throw from require still frees what was already made.
struct FreeKey {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct FreeCertificate {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct FreeBio {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, FreeKey>;
using Certificate = std::unique_ptr<X509, FreeCertificate>;

// Turns a failed OpenSSL return into an exception, with `step` in the message, e.g. "test
// authority: signing failed".
void require(bool done, const char* step) {
    if (!done) {
        throw std::runtime_error(std::string("test authority: ") + step + " failed");
    }
}

// Each call yields a new elliptic-curve key on the P-256 curve, so no two runs share keys.
Key make_key() {
    Key key(EVP_EC_gen("P-256"));
    require(key != nullptr, "key generation");
    return key;
}

// Adds one X.509v3 extension written in OpenSSL's config-string form. The context names `issuer`
// as the signer, so issuer-dependent values such as the authority key identifier are taken from
// it.
void add_extension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    require(extension != nullptr, "extension");
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    // X509_add_ext stores its own copy, so the local extension is freed before the check; this
    // also keeps it from leaking when require throws.
    X509_EXTENSION_free(extension);
    require(added, "adding an extension");
}

// What differs between the two certificates: the CN, and whether it is a CA (the root) or an
// end-entity certificate (the server).
struct Subject {
    const char* common_name;
    bool authority;
};

// Signed by `issuer` with `issuer_key`; a null issuer makes it self-signed.
Certificate make_certificate(const Subject& subject, EVP_PKEY* key, X509* issuer,
                             EVP_PKEY* issuer_key) {
    Certificate certificate(X509_new());
    require(certificate != nullptr, "certificate allocation");
    X509* made = certificate.get();
    // Version value 2 means an X.509 v3 certificate, because the field counts from 0; v3 is needed
    // for the extensions added below.
    X509_set_version(made, 2);
    // A random 128-bit serial, so certificates from separate make calls don't share one.
    unsigned char serial[16];
    require(RAND_bytes(serial, sizeof serial) == 1, "serial number");
    serial[0] &= 0x7f;  // a positive number
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(made));
    BN_free(number);
    // Valid from 3600 s (one hour) before now until 86400 s (one day) after now. The early start
    // lets a verifier whose clock runs slightly behind still accept it.
    X509_gmtime_adj(X509_getm_notBefore(made), -3600);
    X509_gmtime_adj(X509_getm_notAfter(made), 86400);
    X509_NAME* name = X509_get_subject_name(made);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Quillmere tests"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(subject.common_name), -1, -1,
                               0);
    // With no issuer, the certificate is its own signer: its issuer name equals its subject name,
    // and extensions look up issuer data in itself.
    X509* signer = issuer ? issuer : made;
    X509_set_issuer_name(made, X509_get_subject_name(signer));
    // The public key must be set before the subject key identifier, whose "hash" value is computed
    // from it.
    X509_set_pubkey(made, key);
    add_extension(made, signer, NID_subject_key_identifier, "hash");
    // Added after the subject key identifier because, for the self-signed root, the issuer is this
    // certificate and its key id must already exist. "always" makes a missing key id an error.
    add_extension(made, signer, NID_authority_key_identifier, "keyid:always");
    // The root may sign only certificates and CRLs. The server gets TLS-server use and the names
    // clients connect to, localhost and 127.0.0.1.
    if (subject.authority) {
        add_extension(made, signer, NID_basic_constraints, "critical,CA:TRUE");
        add_extension(made, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        add_extension(made, signer, NID_basic_constraints, "critical,CA:FALSE");
        add_extension(made, signer, NID_key_usage, "critical,digitalSignature");
        add_extension(made, signer, NID_ext_key_usage, "serverAuth");
        add_extension(made, signer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    }
    // Signs over SHA-256 with the issuer's key, or with the certificate's own key when
    // self-signed. This must come last, since any later change would not be covered by the
    // signature.
    require(X509_sign(made, issuer_key ? issuer_key : key, EVP_sha256()) > 0, "signing");
    return certificate;
}

// Runs one PEM writer into a memory BIO and returns its text. `write` must return 1 on success, as
// the PEM_write_bio functions do.
template <class Write>
std::string to_pem(Write write) {
    std::unique_ptr<BIO, FreeBio> bio(BIO_new(BIO_s_mem()));
    require(bio != nullptr && write(bio.get()) == 1, "PEM writing");
    char* data = nullptr;
    // The memory BIO's data is not NUL-terminated, so the length comes from the return value. The
    // string copies the bytes before the BIO is freed.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

// Binary mode keeps the PEM bytes unchanged, and trunc replaces an older file. A file that fails
// to open also leaves out.good() false, so it throws too.
void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    require(out.good(), "writing a PEM file");
}

}  // namespace

// The server key is the only key exported; the root key is freed when this function ends.
TestAuthority TestAuthority::make() {
    const Key root_key = make_key();
    const Certificate root =
        make_certificate({"Quillmere test authority", true}, root_key.get(), nullptr, nullptr);
    const Key server_key = make_key();
    const Certificate server =
        make_certificate({"localhost", false}, server_key.get(), root.get(), root_key.get());
    // All three are PEM text. The server's private key is written unencrypted (no cipher, no
    // password callback), so it loads without a passphrase.
    return TestAuthority{
        .authority_pem = to_pem([&](BIO* bio) { return PEM_write_bio_X509(bio, root.get()); }),
        .certificate_pem = to_pem([&](BIO* bio) { return PEM_write_bio_X509(bio, server.get()); }),
        .private_key_pem = to_pem([&](BIO* bio) {
            return PEM_write_bio_PrivateKey(bio, server_key.get(), nullptr, nullptr, 0, nullptr,
                                            nullptr);
        }),
    };
}

void TestAuthority::write_to(const std::filesystem::path& directory) const {
    // create_directories does nothing when the directory exists, and throws filesystem_error when
    // it cannot be made.
    std::filesystem::create_directories(directory);
    write_file(directory / "authority.pem", authority_pem);
    write_file(directory / "certificate.pem", certificate_pem);
    write_file(directory / "key.pem", private_key_pem);
}

}  // namespace velto::test
