/*
 * Implements the GTK desktop platform. The constructor names the program and opens the display
 * before State builds the loop, dock badge, notifier, theme watchers and launcher, and parses
 * every allowed certificate up front. Windows are numbered from 1 and kept in a map of raw
 * pointers that a destroy handler clears, so parents, the about panel, menu updates and
 * present_oldest_window see only live windows. Every data context made here first receives the
 * allowed certificates and the proxy; web views without a usable one share a persistent default
 * created on first use.
 */
#include "platform/gtk/desktop_platform.hpp"

#include <gtk/gtk.h>

#include <stdexcept>

#include "platform/gtk/appearance_portal.hpp"
#include "platform/gtk/desktop_data_context.hpp"
#include "platform/gtk/desktop_entry.hpp"
#include "platform/gtk/desktop_launcher.hpp"
#include "platform/gtk/desktop_loop.hpp"
#include "platform/gtk/desktop_theme.hpp"
#include "platform/gtk/desktop_webview.hpp"
#include "platform/gtk/desktop_window.hpp"
#include "platform/gtk/dock_badge.hpp"
#include "platform/gtk/g_owned.hpp"
#include "platform/gtk/icon_pixbuf.hpp"
#include "platform/gtk/libnotify_notifier.hpp"
#include "platform/gtk/website_data_folders.hpp"

namespace velto::platform::gtk {

namespace {

using OwnedCertificate = GOwned<GTlsCertificate>;

OwnedCertificate certificate_from(const AllowedCertificate& allowed) {
    GError* error = nullptr;
    // The error is adopted whether parsing succeeds or not, so it is always freed; a failed parse
    // is reported with the library's message, or "no certificate" when there is none.
    OwnedCertificate certificate = adopt(g_tls_certificate_new_from_pem(
        allowed.pem.c_str(), static_cast<gssize>(allowed.pem.size()), &error));
    const auto failure = adopt(error);
    if (!certificate) {
        const std::string reason = failure ? failure->message : "no certificate";
        throw std::runtime_error("the certificate allowed for " + allowed.host + ": " + reason);
    }
    return certificate;
}

}  // namespace

struct DesktopPlatform::State {
    // Members are built in declaration order, so badge can read options, which comes before it,
    // and appearance_portal is built after desktop_theme.
    explicit State(DesktopPlatformOptions chosen)
        : options(std::move(chosen)),
          badge("application://" + desktop_entry_file(options.application_id)),
          desktop_theme([this](Theme theme) { follow_desktop_theme(theme); }) {
        // A certificate that does not parse throws here, so the platform fails to start rather
        // than a web view failing later.
        for (const auto& allowed : options.allowed_certificates) {
            allowed_certificates.emplace_back(allowed.host, certificate_from(allowed));
        }
    }

    void follow_desktop_theme(Theme theme) {
        for (const auto& [id, window] : windows) {
            // Only windows that follow the desktop theme are told; each gets its own
            // WindowThemeChanged.
            if (window->follows_desktop_theme()) {
                loop.dispatch(WindowThemeChanged{id, theme});
            }
        }
    }

    DesktopPlatformOptions options;
    std::vector<std::pair<std::string, OwnedCertificate>> allowed_certificates;
    DesktopLoop loop;
    DockBadge badge;
    LibnotifyNotifier notifier;
    DesktopTheme desktop_theme;
    AppearancePortal appearance_portal;  // after the theme, whose setting it may change
    DesktopLauncher launcher;
    // Ids start at 1 and only grow, so none is reused within a run.
    WindowId next_window = 1;
    std::map<WindowId, DesktopWindow*> windows;  // live ones, for parents and the about panel
    std::shared_ptr<DesktopDataContext> default_context;
    std::optional<MenuBar> menu;
    AboutInfo about;
};

namespace {

GdkDisplay* display() {
    return gdk_display_get_default();
}

using LiveWindow = std::pair<DesktopPlatform*, WindowId>;

void forget_live_window(GtkWidget*, gpointer data) {
    const auto& [platform, id] = *static_cast<LiveWindow*>(data);
    // Called on the window's destroy signal, so the map never keeps a pointer to a destroyed
    // window.
    platform->forget_window(id);
}

// The installed theme icon under the application's id, else the icon the program carries:
// a panel given neither shows a missing image.
void set_logo(GtkAboutDialog* about, const std::string& application_id,
              const std::optional<WindowIconPixels>& carried) {
    if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), application_id.c_str())) {
        gtk_about_dialog_set_logo_icon_name(about, application_id.c_str());
        return;
    }
    if (const auto pixbuf = carried ? icon_pixbuf(*carried) : nullptr) {
        gtk_about_dialog_set_logo(about, pixbuf.get());
    }
}

}  // namespace

DesktopPlatform::DesktopPlatform(DesktopPlatformOptions options) {
    // Set before GTK starts, so the windows it makes carry the application id as their program
    // name.
    g_set_prgname(options.application_id.c_str());
    if (!gtk_init_check(nullptr, nullptr)) {
        throw std::runtime_error("cannot open a display");
    }
    // GTK's start sets the class to the name capitalised, which no StartupWMClass names; its
    // windows take the class set here (its hidden leader window, never matched, keeps GTK's).
    gdk_set_program_class(options.application_id.c_str());
    // State is built only once the display has opened; a missing display throws before any of its
    // members exists.
    state_ = std::make_unique<State>(std::move(options));
}

DesktopPlatform::~DesktopPlatform() = default;

EventLoop& DesktopPlatform::loop() {
    return state_->loop;
}

std::unique_ptr<Window> DesktopPlatform::create_window(const WindowDescription& description) {
    GtkWindow* parent = nullptr;
    if (description.parent) {
        const auto found = state_->windows.find(*description.parent);
        // An unknown or already closed parent id gives a window without a parent rather than an
        // error.
        parent = found == state_->windows.end() ? nullptr : found->second->gtk_window();
    }
    const WindowId id = state_->next_window++;
    auto window = std::make_unique<DesktopWindow>(state_->loop, id, description, parent,
                                                  state_->desktop_theme, state_->menu);
    state_->windows[id] = window.get();
    // The LiveWindow pair lives as long as the handler and is freed by its destroy notify.
    g_signal_connect_data(
        window->gtk_window(), "destroy", G_CALLBACK(forget_live_window), new LiveWindow(this, id),
        [](gpointer data, GClosure*) { delete static_cast<LiveWindow*>(data); },
        static_cast<GConnectFlags>(0));
    tell(state_->options.watch_objects, window->gtk_window());
    return window;
}

std::unique_ptr<WebView> DesktopPlatform::create_webview(Window& window,
                                                         WebViewDescription description) {
    // Throws std::bad_cast for a window this platform did not make.
    auto& host = dynamic_cast<DesktopWindow&>(window);
    std::shared_ptr<DesktopDataContext> context =
        std::dynamic_pointer_cast<DesktopDataContext>(description.data_context);
    // Both a missing context and one of another kind, for which the cast gives null, fall back to
    // the default.
    if (!context) {
        context = std::dynamic_pointer_cast<DesktopDataContext>(default_data_context());
    }
    auto webview = std::make_unique<DesktopWebView>(
        state_->loop, std::move(context), std::move(description), state_->options.watch_objects,
        state_->options.capture_devices);
    host.set_content(webview->widget());
    gtk_widget_grab_focus(webview->widget());
    return webview;
}

std::shared_ptr<DesktopDataContext> DesktopPlatform::with_test_options(
    std::shared_ptr<DesktopDataContext> context) const {
    for (const auto& [host, certificate] : state_->allowed_certificates) {
        context->allow_certificate(host, certificate.get());
    }
    if (state_->options.proxy) {
        context->use_proxy(*state_->options.proxy);
    }
    return context;
}

std::shared_ptr<WebsiteDataContext> DesktopPlatform::default_data_context() {
    // Built on the first call only; later calls and every web view without its own context share
    // it.
    if (!state_->default_context) {
        const auto folders = website_data_folders(state_->options.application_id);
        state_->default_context =
            with_test_options(DesktopDataContext::persistent(folders.data, folders.cache));
    }
    return state_->default_context;
}

std::shared_ptr<WebsiteDataContext> DesktopPlatform::ephemeral_data_context() {
    // Each call makes a fresh context that shares nothing with the others.
    return with_test_options(DesktopDataContext::ephemeral());
}

std::shared_ptr<WebsiteDataContext> DesktopPlatform::data_context_in(
    const std::filesystem::path& directory) {
    // The cache sits inside the given folder: a directory /x/profile keeps its cache in
    // /x/profile/cache.
    return with_test_options(DesktopDataContext::persistent(directory, directory / "cache"));
}

void DesktopPlatform::install_application_menu(const MenuBar& menu, const AboutInfo& about) {
    // Stored so that windows created later get this menu; windows already open are updated below.
    state_->menu = menu;
    state_->about = about;
    g_set_application_name(about.product_name.c_str());
    for (auto& [id, window] : state_->windows) {
        window->set_menu(menu);
    }
}

void DesktopPlatform::show_about() {
    auto* dialog = gtk_about_dialog_new();
    auto* about = GTK_ABOUT_DIALOG(dialog);
    gtk_about_dialog_set_program_name(about, state_->about.product_name.c_str());
    gtk_about_dialog_set_version(about, state_->about.version.c_str());
    set_logo(about, state_->options.application_id, state_->about.icon);
    for (const auto& [id, window] : state_->windows) {
        // The dialog becomes transient for the active window when one is found; with none active
        // it stands alone.
        if (gtk_window_is_active(window->gtk_window())) {
            gtk_window_set_transient_for(GTK_WINDOW(dialog), window->gtk_window());
        }
    }
    // Any response, closing included, destroys the dialog, so each call leaves nothing behind.
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
}

std::vector<Monitor> DesktopPlatform::monitors() const {
    std::vector<Monitor> monitors;
    const int count = gdk_display_get_n_monitors(display());
    for (int i = 0; i < count; ++i) {
        monitors.push_back(describe_monitor(gdk_display_get_monitor(display(), i)));
    }
    return monitors;
}

std::optional<Monitor> DesktopPlatform::primary_monitor() const {
    auto* primary = gdk_display_get_primary_monitor(display());
    // With no primary monitor set, the first one stands in; with no monitors at all the result is
    // empty.
    if (primary == nullptr && gdk_display_get_n_monitors(display()) > 0) {
        primary = gdk_display_get_monitor(display(), 0);
    }
    return primary == nullptr ? std::nullopt : std::optional<Monitor>(describe_monitor(primary));
}

std::optional<Monitor> DesktopPlatform::monitor_from_point(double x, double y) const {
    for (const auto& monitor : monitors()) {
        // The right and bottom edges are excluded: for a monitor at x 0 and 1920 wide, x 1920
        // falls to the monitor beside it.
        const bool inside = x >= monitor.position.x && y >= monitor.position.y &&
                            x < monitor.position.x + static_cast<double>(monitor.size.width) &&
                            y < monitor.position.y + static_cast<double>(monitor.size.height);
        if (inside) {
            return monitor;
        }
    }
    return std::nullopt;
}

CursorPosition DesktopPlatform::cursor_position() const {
    auto* seat = gdk_display_get_default_seat(display());
    auto* pointer = seat == nullptr ? nullptr : gdk_seat_get_pointer(seat);
    if (pointer == nullptr) {
        // With no seat or no pointer the position is the default one.
        return {};
    }
    int x = 0;
    int y = 0;
    GdkScreen* screen = nullptr;
    gdk_device_get_position(pointer, &screen, &x, &y);
    // GDK gives logical pixels, scaled here by the factor of the monitor under the point: (100,
    // 50) on a monitor with scale 2 gives (200, 100).
    const int scale =
        screen == nullptr
            ? 1
            : gdk_monitor_get_scale_factor(gdk_display_get_monitor_at_point(display(), x, y));
    return {static_cast<double>(x * scale), static_cast<double>(y * scale)};
}

void DesktopPlatform::set_badge_label(std::optional<std::string> label) {
    state_->badge.set_label(std::move(label));
}

std::optional<std::string> DesktopPlatform::badge_label() const {
    return state_->badge.label();
}

Notifier& DesktopPlatform::notifier() {
    return state_->notifier;
}

SystemLauncher& DesktopPlatform::launcher() {
    return state_->launcher;
}

void DesktopPlatform::forget_window(WindowId id) {
    state_->windows.erase(id);
}

void DesktopPlatform::present_oldest_window() noexcept {
    // The map is ordered by id and ids only grow, so the first entry is the earliest window still
    // open.
    if (!state_->windows.empty()) {
        gtk_window_present(state_->windows.begin()->second->gtk_window());
    }
}

}  // namespace velto::platform::gtk
