// A GtkWindow holding the menu bar and, once created, the web view. The window's content
// area is the web view alone: the menu bar is added on top of the size asked for, and sizes
// and positions of the content leave it out.
#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "platform/api/menu.hpp"
#include "platform/api/window.hpp"
#include "platform/gtk/g_owned.hpp"

namespace velto::platform::gtk {

class DesktopLoop;
class DesktopTheme;

class DesktopWindow : public Window {
  public:
    DesktopWindow(DesktopLoop& loop, WindowId id, const WindowDescription& description,
                  GtkWindow* parent, const DesktopTheme& desktop,
                  const std::optional<MenuBar>& menu);
    ~DesktopWindow() override;
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    GtkWindow* gtk_window() const { return window_.get(); }
    // The web view takes the space below the menu bar.
    void set_content(GtkWidget* content);
    void set_menu(const MenuBar& menu);

    WindowId id() const override { return id_; }
    std::string title() const override;
    void set_title(std::string_view title) override;
    PhysicalSize inner_size() const override;
    PhysicalSize outer_size() const override;
    PhysicalPosition inner_position() const override;
    PhysicalPosition outer_position() const override;
    double scale_factor() const override;
    Theme theme() const override;
    bool follows_desktop_theme() const { return !own_theme_; }
    std::optional<Monitor> current_monitor() const override;

    bool is_fullscreen() const override { return (state_ & GDK_WINDOW_STATE_FULLSCREEN) != 0; }
    bool is_minimized() const override { return (state_ & GDK_WINDOW_STATE_ICONIFIED) != 0; }
    bool is_maximized() const override;
    bool is_focused() const override;
    bool is_decorated() const override;
    bool is_resizable() const override;
    bool is_maximizable() const override { return maximizable_; }
    bool is_minimizable() const override { return minimizable_; }
    bool is_closable() const override;
    bool is_visible() const override;
    bool is_enabled() const override;
    bool is_always_on_top() const override { return always_on_top_; }

    void maximize() override;
    void unmaximize() override;
    void minimize() override;
    void set_fullscreen(bool fullscreen) override;
    void show() override;
    void hide() override;
    void focus() override;
    void destroy() override;

  private:
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);
    static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
    static gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer);
    int menu_height() const;
    void apply_size_limits();

    DesktopLoop& loop_;
    WindowId id_;
    GOwned<GtkWindow> window_;
    GtkWidget* box_;  // the window's, as is what it holds
    GtkWidget* menu_bar_ = nullptr;
    GOwned<GtkAccelGroup> accelerators_;
    bool visible_on_create_;
    bool maximizable_;
    bool minimizable_;
    bool always_on_top_;
    std::optional<Theme> own_theme_;
    const DesktopTheme& desktop_;
    // Of the content area, in points.
    std::optional<double> min_width_, min_height_, max_width_, max_height_;
    GdkWindowState state_{};
    bool destroyed_ = false;
};

// Monitors in physical pixels.
Monitor describe_monitor(GdkMonitor* monitor);

}  // namespace velto::platform::gtk
