/*
 * Makes a minisign key pair without a password in a fresh temporary directory by running
 * /usr/bin/minisign as a child process. The same program signs given bytes after they are written
 * to a file in that directory. Keys and signatures are returned as base64 of the whole file. The
 * directory and everything in it are removed with the object.
 */
#include "minisign_keys.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace velto::test {
namespace {

// The child's standard output goes to /dev/null while standard error is left as is. Exit code 127
// when exec fails reaches the parent as a failure. A failed fork, a death by signal or any
// non-zero exit throws.
void run_minisign(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "/usr/bin/minisign");
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        throw std::runtime_error("minisign failed");
    }
}

std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// Standard base64 with "=" padding. For example, "Man" gives "TWFu", "Ma" gives "TWE=" and "M"
// gives "TQ==".
std::string base64_of(const std::string& bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    std::size_t i = 0;
    // Takes whole 3-byte groups as four 6-bit indexes; a remainder of one or two bytes is handled
    // after the loop.
    for (; i + 2 < bytes.size(); i += 3) {
        const auto n = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
        for (int shift : {18, 12, 6, 0}) {
            text += kAlphabet[(n >> shift) & 63];
        }
    }
    if (i + 1 == bytes.size()) {
        const auto n = static_cast<unsigned char>(bytes[i]) << 16;
        text += kAlphabet[(n >> 18) & 63];
        text += kAlphabet[(n >> 12) & 63];
        text += "==";
    } else if (i + 2 == bytes.size()) {
        const auto n = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8);
        text += kAlphabet[(n >> 18) & 63];
        text += kAlphabet[(n >> 12) & 63];
        text += kAlphabet[(n >> 6) & 63];
        text += '=';
    }
    return text;
}

// mkdtemp replaces the XXXXXX in place, so the filled-in pattern becomes the directory. -G
// generates the pair, -W stores the secret key without a password, and -f overwrites existing
// files.
MinisignKeys::MinisignKeys() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "minisign-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a key directory");
    }
    directory_ = pattern;
    run_minisign({"-G", "-W", "-f", "-p", (directory_ / "key.pub").string(), "-s",
                  (directory_ / "key.sec").string()});
}

MinisignKeys::~MinisignKeys() {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

std::string MinisignKeys::public_key() const {
    return base64_of(read_all(directory_ / "key.pub"));
}

// The message and the signature go to the same two file names on every call. "-l" is inserted
// right after "-S" for legacy signatures, and "-t" sets the trusted comment that the signature
// file carries.
std::string MinisignKeys::sign(const std::string& bytes, bool legacy,
                               const std::string& trusted_comment) const {
    const auto file = directory_ / "signed";
    std::ofstream(file, std::ios::binary) << bytes;
    std::vector<std::string> arguments{
        "-S",           "-s", (directory_ / "key.sec").string(),    "-m",
        file.string(),  "-x", (directory_ / "signed.sig").string(), "-t",
        trusted_comment};
    if (legacy) {
        arguments.insert(arguments.begin() + 1, "-l");
    }
    run_minisign(std::move(arguments));
    return base64_of(read_all(directory_ / "signed.sig"));
}

}  // namespace velto::test
