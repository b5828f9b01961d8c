/*
 * Works out whether the desktop is light or dark from GTK's default settings, and reports each
 * change. read_theme checks the prefer-dark setting first, then the GTK_THEME variable if it is
 * set, else the suffix of the theme name. The constructor stores that first answer and connects
 * on_setting to both settings' notify signals; on_setting reads again and calls on_change only
 * when the result differs from the stored one.
 */
#include "platform/gtk/desktop_theme.hpp"

#include <array>
#include <string_view>

#include "platform/gtk/g_owned.hpp"

namespace velto::platform::gtk {

namespace {

// A theme forced through GTK_THEME decides alone; else the theme's name does.
constexpr std::array<std::string_view, 3> kDarkForcedSuffixes{"-dark", "-Dark", ":dark"};
constexpr std::array<std::string_view, 2> kDarkNameSuffixes{"-dark", "-Dark"};

template <std::size_t N>
bool ends_with_any(const char* text, const std::array<std::string_view, N>& suffixes) {
    // A null text counts as an empty name, which ends with none of the suffixes, so it reads as
    // light.
    const std::string_view name = text == nullptr ? "" : text;
    for (const auto suffix : suffixes) {
        if (name.ends_with(suffix)) {
            return true;
        }
    }
    return false;
}

Theme read_theme(GtkSettings* settings) {
    gboolean prefer_dark = FALSE;
    char* given_name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
                 &given_name, nullptr);
    // Adopted before any return, so the string g_object_get handed over is freed on every path,
    // the early dark one included.
    const auto name = adopt(given_name);
    if (prefer_dark) {
        return Theme::dark;
    }
    const char* forced = g_getenv("GTK_THEME");
    const bool dark = forced != nullptr ? ends_with_any(forced, kDarkForcedSuffixes)
                                        : ends_with_any(name.get(), kDarkNameSuffixes);
    return dark ? Theme::dark : Theme::light;
}

}  // namespace

DesktopTheme::DesktopTheme(std::function<void(Theme)> on_change)
    : settings_(gtk_settings_get_default()),
      theme_(read_theme(settings_)),
      on_change_(std::move(on_change)) {
    g_signal_connect(settings_, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(on_setting),
                     this);
    g_signal_connect(settings_, "notify::gtk-theme-name", G_CALLBACK(on_setting), this);
}

DesktopTheme::~DesktopTheme() {
    // Removes every handler carrying this object as data, so no notification can reach a destroyed
    // DesktopTheme.
    g_signal_handlers_disconnect_by_data(settings_, this);
}

void DesktopTheme::on_setting(GObject*, GParamSpec*, gpointer self) {
    auto& desktop = *static_cast<DesktopTheme*>(self);
    const Theme now = read_theme(desktop.settings_);
    if (now != desktop.theme_) {
        desktop.theme_ = now;
        desktop.on_change_(now);
    }
}

}  // namespace velto::platform::gtk
