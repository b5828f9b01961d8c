// The desktop's light or dark theme, read from the toolkit's settings by the rule the web
// engine uses for the page's prefers-color-scheme, so that the answer and the page agree.
// Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "platform/api/geometry.hpp"

namespace velto::platform::gtk {

class DesktopTheme {
  public:
    // `on_change` is called on the main thread each time the theme turns.
    explicit DesktopTheme(std::function<void(Theme)> on_change);
    ~DesktopTheme();
    DesktopTheme(const DesktopTheme&) = delete;
    DesktopTheme& operator=(const DesktopTheme&) = delete;

    Theme theme() const { return theme_; }

  private:
    static void on_setting(GObject*, GParamSpec*, gpointer self);

    GtkSettings* settings_;  // the default screen's, owned by the toolkit
    Theme theme_;
    std::function<void(Theme)> on_change_;
};

}  // namespace velto::platform::gtk
