/*
 * Builds and drives a GTK top-level window for the shell: a vertical box holds an optional menu
 * bar at its start and the content packed at its end. Sizes and positions are reported in physical
 * pixels, GTK's values times the widget's integer scale factor, with the menu bar's height taken
 * out of the inner size and position and added to the height limits. A close request becomes a
 * WindowCloseRequested event instead of GTK's own close, and destruction becomes a WindowDestroyed
 * event posted to the loop. destroyed_ records that GTK has destroyed the widget, so destroy() and
 * the destructor never destroy it twice.
 */
#include "platform/gtk/desktop_window.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/gtk/desktop_loop.hpp"
#include "platform/gtk/desktop_menu.hpp"
#include "platform/gtk/desktop_theme.hpp"
#include "platform/gtk/g_owned.hpp"
#include "platform/gtk/icon_pixbuf.hpp"

namespace velto::platform::gtk {

namespace {

// Rounds halves away from zero: 799.5 points become 800, 799.4 become 799.
int to_int(double points) {
    return static_cast<int>(std::lround(points));
}

// When icon_pixbuf yields nothing, the window keeps whatever icon it had.
void apply_icon(GtkWindow* window, const WindowIconPixels& icon) {
    if (const auto pixbuf = icon_pixbuf(icon)) {
        gtk_window_set_icon(window, pixbuf.get());
    }
}

}  // namespace

DesktopWindow::DesktopWindow(DesktopLoop& loop, WindowId id, const WindowDescription& description,
                             GtkWindow* parent, const DesktopTheme& desktop,
                             const std::optional<MenuBar>& menu)
    : loop_(loop),
      id_(id),
      // GTK keeps a top-level window until it is destroyed; ours outlives that.
      window_(retain(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL)))),
      box_(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)),
      visible_on_create_(description.visible),
      maximizable_(description.maximizable),
      minimizable_(description.minimizable),
      always_on_top_(description.always_on_top),
      own_theme_(description.theme),
      desktop_(desktop),
      min_width_(description.min_width),
      min_height_(description.min_height),
      max_width_(description.max_width),
      max_height_(description.max_height) {
    // The box is the window's only child: the menu bar goes at its start and content at its end.
    gtk_container_add(GTK_CONTAINER(window_.get()), box_);
    gtk_window_set_title(window_.get(), description.title.c_str());
    gtk_window_set_default_size(window_.get(), to_int(description.width),
                                to_int(description.height));
    gtk_window_set_resizable(window_.get(), description.resizable);
    gtk_window_set_decorated(window_.get(), description.decorations);
    gtk_window_set_deletable(window_.get(), description.closable);
    gtk_window_set_keep_above(window_.get(), description.always_on_top);
    gtk_window_set_keep_below(window_.get(), description.always_on_bottom);
    gtk_window_set_skip_taskbar_hint(window_.get(), description.skip_taskbar);
    gtk_window_set_accept_focus(window_.get(), description.focusable);
    gtk_window_set_focus_on_map(window_.get(), description.focus);
    if (description.icon) {
        apply_icon(window_.get(), *description.icon);
    }
    if (parent != nullptr) {
        gtk_window_set_transient_for(window_.get(), parent);
    }
    // Centering wins over an explicit position, and a position is used only when both x and y are
    // given.
    if (description.center) {
        gtk_window_set_position(window_.get(), GTK_WIN_POS_CENTER);
    } else if (description.x && description.y) {
        gtk_window_move(window_.get(), to_int(*description.x), to_int(*description.y));
    }
    if (description.maximized) {
        gtk_window_maximize(window_.get());
    }
    if (description.fullscreen) {
        gtk_window_fullscreen(window_.get());
    }
    g_signal_connect(window_.get(), "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(window_.get(), "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(window_.get(), "window-state-event", G_CALLBACK(on_state), this);
    // No data is passed: the key handler works from the widget alone.
    g_signal_connect(window_.get(), "key-press-event", G_CALLBACK(on_key_press), nullptr);
    gtk_widget_show(box_);
    if (menu) {
        set_menu(*menu);
    }
    // Needed for a window without a menu; with one, set_menu has already set the same hints.
    apply_size_limits();
    // Shown last, so the window is mapped with its menu bar and size hints already in place.
    if (visible_on_create_) {
        gtk_widget_show(GTK_WIDGET(window_.get()));
    }
}

DesktopWindow::~DesktopWindow() {
    // Disconnected before destroying, so on_destroy does not run for this destroy and no
    // WindowDestroyed event is posted from here.
    g_signal_handlers_disconnect_by_data(window_.get(), this);
    if (!destroyed_) {
        gtk_widget_destroy(GTK_WIDGET(window_.get()));
    }
}

void DesktopWindow::set_content(GtkWidget* content) {
    // Expand and fill let the content take all the height the menu bar leaves.
    gtk_box_pack_end(GTK_BOX(box_), content, TRUE, TRUE, 0);
    gtk_widget_show(content);
}

void DesktopWindow::set_menu(const MenuBar& menu) {
    // A window gets at most one menu bar; a second call, or one after destruction, does nothing.
    if (menu_bar_ != nullptr || destroyed_) {
        return;
    }
    // The group holds the menu's key equivalents, which on_key_press reaches through
    // gtk_window_activate_key.
    accelerators_ = adopt(gtk_accel_group_new());
    gtk_window_add_accel_group(window_.get(), accelerators_.get());
    menu_bar_ = build_menu_bar(menu, accelerators_.get(), loop_, id_);
    gtk_box_pack_start(GTK_BOX(box_), menu_bar_, FALSE, FALSE, 0);
    gtk_widget_show_all(menu_bar_);
    // The content keeps its size: the window grows by the menu bar.
    int width = 0;
    int height = 0;
    // Example: an 800x600 window with a 30-pixel menu bar is resized to 800x630, so the content
    // stays 800x600.
    gtk_window_get_size(window_.get(), &width, &height);
    gtk_window_resize(window_.get(), width, height + menu_height());
    // Redone so the height limits now count the menu bar.
    apply_size_limits();
}

int DesktopWindow::menu_height() const {
    if (menu_bar_ == nullptr) {
        return 0;
    }
    int natural = 0;
    // The natural height is used, not the allocated one, so it has a value even before the window
    // is shown.
    gtk_widget_get_preferred_height(menu_bar_, nullptr, &natural);
    return natural;
}

// Limits are given for the content, so each height limit gets the menu height added; widths are
// unchanged. An unset side of a minimum pair becomes 0 and of a maximum pair G_MAXSHORT. Example:
// max_height 500 with a 30-pixel menu bar and no max_width gives 530 by G_MAXSHORT.
void DesktopWindow::apply_size_limits() {
    GdkGeometry geometry{};
    int hints = 0;
    const int menu = menu_height();
    if (min_width_ || min_height_) {
        geometry.min_width = to_int(min_width_.value_or(0));
        geometry.min_height = to_int(min_height_.value_or(0)) + menu;
        hints |= GDK_HINT_MIN_SIZE;
    }
    if (max_width_ || max_height_) {
        geometry.max_width = to_int(max_width_.value_or(G_MAXSHORT));
        geometry.max_height = max_height_ ? to_int(*max_height_) + menu : G_MAXSHORT;
        hints |= GDK_HINT_MAX_SIZE;
    }
    // With no limit given, the geometry hints are not touched at all.
    if (hints != 0) {
        gtk_window_set_geometry_hints(window_.get(), nullptr, &geometry,
                                      static_cast<GdkWindowHints>(hints));
    }
}

Theme DesktopWindow::theme() const {
    // The window's own theme overrides the desktop's; the desktop's is read on each call, so it
    // follows later changes.
    return own_theme_.value_or(desktop_.theme());
}

std::string DesktopWindow::title() const {
    const char* title = gtk_window_get_title(window_.get());
    return title == nullptr ? std::string() : title;
}

void DesktopWindow::set_title(std::string_view title) {
    gtk_window_set_title(window_.get(), std::string(title).c_str());
}

double DesktopWindow::scale_factor() const {
    return gtk_widget_get_scale_factor(GTK_WIDGET(window_.get()));
}

PhysicalSize DesktopWindow::inner_size() const {
    int width = 0;
    int height = 0;
    gtk_window_get_size(window_.get(), &width, &height);
    // The window's size includes the menu bar inside the box; example: 800x630 with a 30-pixel bar
    // at scale 2 gives 1600x1200. Clamped at 0 so the unsigned cast cannot wrap.
    height = std::max(0, height - menu_height());
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_.get()));
    return {static_cast<std::uint32_t>(width * scale), static_cast<std::uint32_t>(height * scale)};
}

PhysicalSize DesktopWindow::outer_size() const {
    // Frame extents include the window manager's decorations; before the window has a GdkWindow
    // the inner size is all there is to report.
    auto* gdk = gtk_widget_get_window(GTK_WIDGET(window_.get()));
    if (gdk == nullptr) {
        return inner_size();
    }
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk, &frame);
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_.get()));
    return {static_cast<std::uint32_t>(frame.width * scale),
            static_cast<std::uint32_t>(frame.height * scale)};
}

PhysicalPosition DesktopWindow::inner_position() const {
    auto* gdk = gtk_widget_get_window(GTK_WIDGET(window_.get()));
    int x = 0;
    int y = 0;
    // Without a GdkWindow the origin stays 0,0, so the result is just the menu height, scaled.
    if (gdk != nullptr) {
        gdk_window_get_origin(gdk, &x, &y);
    }
    y += menu_height();
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_.get()));
    return {x * scale, y * scale};
}

PhysicalPosition DesktopWindow::outer_position() const {
    int x = 0;
    int y = 0;
    // The position of the whole window, frame included, unlike inner_position.
    gtk_window_get_position(window_.get(), &x, &y);
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_.get()));
    return {x * scale, y * scale};
}

// Empty when the window has no GdkWindow yet or GDK finds no monitor for it.
std::optional<Monitor> DesktopWindow::current_monitor() const {
    auto* gdk = gtk_widget_get_window(GTK_WIDGET(window_.get()));
    if (gdk == nullptr) {
        return std::nullopt;
    }
    auto* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk);
    if (monitor == nullptr) {
        return std::nullopt;
    }
    return describe_monitor(monitor);
}

bool DesktopWindow::is_maximized() const {
    return gtk_window_is_maximized(window_.get()) != 0;
}
bool DesktopWindow::is_focused() const {
    return gtk_window_is_active(window_.get()) != 0;
}
bool DesktopWindow::is_decorated() const {
    return gtk_window_get_decorated(window_.get()) != 0;
}
bool DesktopWindow::is_resizable() const {
    return gtk_window_get_resizable(window_.get()) != 0;
}
bool DesktopWindow::is_closable() const {
    return gtk_window_get_deletable(window_.get()) != 0;
}
bool DesktopWindow::is_visible() const {
    return gtk_widget_get_visible(GTK_WIDGET(window_.get())) != 0;
}
bool DesktopWindow::is_enabled() const {
    return gtk_widget_get_sensitive(GTK_WIDGET(window_.get())) != 0;
}

void DesktopWindow::maximize() {
    gtk_window_maximize(window_.get());
}
void DesktopWindow::unmaximize() {
    gtk_window_unmaximize(window_.get());
}
void DesktopWindow::minimize() {
    gtk_window_iconify(window_.get());
}

void DesktopWindow::set_fullscreen(bool fullscreen) {
    if (fullscreen) {
        gtk_window_fullscreen(window_.get());
    } else {
        gtk_window_unfullscreen(window_.get());
    }
}

void DesktopWindow::show() {
    gtk_widget_show(GTK_WIDGET(window_.get()));
}
void DesktopWindow::hide() {
    gtk_widget_hide(GTK_WIDGET(window_.get()));
}
void DesktopWindow::focus() {
    // Raises and focuses the window, showing it first if it is hidden.
    gtk_window_present(window_.get());
}

void DesktopWindow::destroy() {
    // Does nothing once GTK has destroyed the widget; otherwise on_destroy follows and posts
    // WindowDestroyed.
    if (!destroyed_) {
        gtk_widget_destroy(GTK_WIDGET(window_.get()));
    }
}

gboolean DesktopWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    auto& window = *static_cast<DesktopWindow*>(self);
    // The shell decides: it destroys the window or lets a listening page hold it back.
    window.loop_.dispatch(WindowCloseRequested{window.id_});
    // TRUE stops GTK's default handler, which would destroy the window.
    return TRUE;
}

void DesktopWindow::on_destroy(GtkWidget*, gpointer self) {
    auto& window = *static_cast<DesktopWindow*>(self);
    // The first destroy emission alone posts an event; later ones return here.
    if (std::exchange(window.destroyed_, true)) {
        return;
    }
    // Posted rather than dispatched, so the shell hears of it after the signal returns; the lambda
    // captures the loop and the id, not this, which may be gone by then.
    window.loop_.post(
        [&loop = window.loop_, id = window.id_] { loop.dispatch(WindowDestroyed{id}); });
}

gboolean DesktopWindow::on_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    // Keeps the latest state flags; FALSE lets other handlers see the event too.
    static_cast<DesktopWindow*>(self)->state_ = event->new_window_state;
    return FALSE;
}

gboolean DesktopWindow::on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer) {
    auto* window = GTK_WINDOW(widget);
    // The web view has each key press first. It takes every one, and hands back the presses
    // the page left through this handler again, which it then lets through: only those reach
    // the menu's key equivalents and the window's own bindings.
    if (gtk_window_propagate_key_event(window, event) || gtk_window_activate_key(window, event)) {
        return TRUE;
    }
    // Only a press no widget and no accelerator took reaches the window's key bindings.
    gtk_bindings_activate_event(G_OBJECT(window), event);
    // Never the default handler: it would hand the press to the web view once more.
    return TRUE;
}

// Every rectangle is multiplied by the monitor's integer scale: a 1920x1080 geometry at 0,0 with
// scale 2 becomes 3840x2160. The work area is the part the desktop leaves free for windows, and a
// monitor whose model GDK does not report gets no model.
Monitor describe_monitor(GdkMonitor* monitor) {
    GdkRectangle geometry{};
    GdkRectangle work{};
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &work);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    const char* model = gdk_monitor_get_model(monitor);
    auto size = [scale](const GdkRectangle& r) {
        return PhysicalSize{static_cast<std::uint32_t>(r.width * scale),
                            static_cast<std::uint32_t>(r.height * scale)};
    };
    auto position = [scale](const GdkRectangle& r) {
        return PhysicalPosition{r.x * scale, r.y * scale};
    };
    return Monitor{model == nullptr ? std::nullopt : std::optional<std::string>(model),
                   size(geometry), position(geometry), WorkArea{position(work), size(work)},
                   static_cast<double>(scale)};
}

}  // namespace velto::platform::gtk
