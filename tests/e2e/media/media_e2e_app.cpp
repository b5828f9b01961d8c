// The client with the built-in context and grants, its main window on the service's production
// address. Every host is reached through the test's proxy, which ends at the test's https
// server; the server's certificate is accepted for the hosts the test names, and pages capture
// from the engine's stand-in camera and microphone.
// Usage: media_e2e_app <proxy-url> <certificate.pem> <host>...
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "context/build_application_context.hpp"
#include "platform/gtk/desktop_platform.hpp"
#include "shell/builder/shell_builder.hpp"
#include "shell/loop/shell_inputs_from_context.hpp"
#include "shell/run.hpp"
#include "test_shell.hpp"

namespace {

std::string read_text(const char* path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <proxy-url> <certificate.pem> <host>...\n", argv[0]);
        return 2;
    }
    try {
        const std::string certificate = read_text(argv[2]);
        std::vector<velto::platform::gtk::AllowedCertificate> allowed;
        for (int i = 3; i < argc; ++i) {
            allowed.push_back({.host = argv[i], .pem = certificate});
        }
        auto context = quillmere::build_application_context();
        velto::platform::gtk::DesktopPlatform platform(
            {.application_id = context.configuration.identifier,
             .allowed_certificates = std::move(allowed),
             .proxy = argv[1],
             .capture_devices = velto::platform::gtk::CaptureDevices::engine_mock});
        velto::e2e::exit_with(velto::run_shell(
            velto::new_shell_builder(), velto::shell_inputs_from(std::move(context)), platform));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fatal: %s\n", error.what());
        return 101;
    }
}
