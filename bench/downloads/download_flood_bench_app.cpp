// One side of the download flood bench, on the flood page at an https address whose
// certificate it accepts for that host; it runs until it is killed.
//   download_flood_bench_app client <https-address> <certificate.pem>: the program as built,
//       its main window on the page.
//   download_flood_bench_app bare <https-address> <certificate.pem>: a bare web view of the
//       engine on the page, cancelling every download as it starts.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

#include "context/build_application_context.hpp"
#include "context/window_url.hpp"
#include "entry/program.hpp"
#include "platform/gtk/desktop_platform.hpp"
#include "platform/gtk/g_owned.hpp"
#include "shell/loop/shell_inputs_from_context.hpp"
#include "shell/run.hpp"
#include "support/url.hpp"
#include "test_shell.hpp"

namespace {

using velto::platform::gtk::adopt;
using velto::platform::gtk::GOwned;
using velto::platform::gtk::into;

std::string read_text(const char* path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

[[noreturn]] void run_client(const std::string& address, const std::string& host,
                             const char* certificate) {
    auto context = quillmere::build_application_context();
    context.configuration.app.windows.front().url = quillmere::read_window_url(address);
    velto::platform::gtk::DesktopPlatform platform(
        {.application_id = context.configuration.identifier,
         .allowed_certificates = {{.host = host, .pem = read_text(certificate)}}});
    velto::e2e::exit_with(velto::run_shell(quillmere::assemble_shell_builder(),
                                           velto::shell_inputs_from(std::move(context)), platform));
}

int run_bare(const std::string& address, const std::string& host, const char* certificate) {
    gtk_init(nullptr, nullptr);
    GOwned<GError> error;
    const auto accepted = adopt(g_tls_certificate_new_from_file(certificate, into(error)));
    if (!accepted) {
        std::fprintf(stderr, "%s\n", error->message);
        return 2;
    }
    const auto context = adopt(webkit_web_context_new());
    webkit_web_context_allow_tls_certificate_for_host(context.get(), accepted.get(), host.c_str());
    g_signal_connect(context.get(), "download-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                         webkit_download_cancel(download);
                     }),
                     nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    // The window owns the view; the program ends with the loop, never by closing it.
    GtkWidget* view = webkit_web_view_new_with_context(context.get());
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address.c_str());
    gtk_main();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string side = argc == 4 ? argv[1] : "";
    if (side != "client" && side != "bare") {
        std::fprintf(stderr, "usage: %s <client|bare> <https-address> <certificate.pem>\n",
                     argv[0]);
        return 2;
    }
    try {
        const auto address = velto::parse_web_address(argv[2]);
        if (!address || !address->host) {
            std::fprintf(stderr, "not an address: %s\n", argv[2]);
            return 2;
        }
        if (side == "client") {
            run_client(argv[2], *address->host, argv[3]);
        }
        return run_bare(argv[2], *address->host, argv[3]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fatal: %s\n", error.what());
        return 101;
    }
}
