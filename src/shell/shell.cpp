/*
 * Runs the shell's life. start installs the menu, adds the built-in plug-ins and the initial
 * state, then sets the plug-ins up; run_loop hands control to the platform loop, whose events are
 * dispatched by variant type to the ready, close, destroy, theme and menu handlers, then
 * broadcasts the exit and clears the handle tables. As WebviewServices and WindowEvents the shell
 * receives the window registry's callbacks and forwards them to the page bridge, plug-ins, event
 * delivery and web-process recovery. A document's end drops its listeners and parked channel data;
 * the last window's end raises an exit request.
 */
#include "shell/shell.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <utility>

#include "shell/builtin_plugins/builtin_plugins.hpp"
#include "shell/loop/launch_environment.hpp"
#include "shell/menu/default_menu.hpp"
#include "shell/menu/menu_items.hpp"
#include "shell/state/parked_channel_data.hpp"
#include "shell/windows/stopped_page.hpp"
#include "shell/windows/window_from_settings.hpp"
#include "support/fatal_error.hpp"

namespace velto {

namespace {

// Text passed to FatalError when start runs off the process main thread.
constexpr const char* kOffMainThread = "On macOS, `EventLoop` must be created on the main thread!";
// Event names sent to pages; close-requested and theme-changed go only to the window's own
// listening pages, the other two to any target.
constexpr std::string_view kCloseRequested = "velto://close-requested";
constexpr std::string_view kThemeChanged = "velto://theme-changed";
constexpr std::string_view kWindowCreated = "velto://window-created";
constexpr std::string_view kWebviewCreated = "velto://webview-created";

// Merges lambdas into one callable carrying all their call operators, for std::visit over the
// platform event variant.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

}  // namespace

// Members are built in declaration order, not this list's order, so runtime_ and main_thread_
// exist before bridge_, events_ reads bridge_'s scripts after bridge_ is built, and windows_ comes
// last, taking this shell as its services and event sink.
Shell::Shell(ShellBuilder builder, ShellInputs inputs, platform::Platform& platform)
    : platform_(platform),
      main_thread_(platform),
      inputs_(std::move(inputs)),
      requested_menu_(std::move(builder.menu)),
      default_menu_(builder.default_menu),
      plugins_(std::move(builder.plugins)),
      bridge_(std::move(builder.key), std::move(builder.ipc_client_script), main_thread_, windows_),
      events_(bridge_.scripts()),
      windows_(WindowNeeds{.platform = platform,
                           .main_thread = main_thread_,
                           .own_pages = inputs_.own_pages,
                           .services = *this,
                           .events = *this}) {}

Shell::~Shell() {
    // Tasks still running hold the handle: they finish, and queued ones are dropped, before any
    // part they reach goes.
    runtime_.stop();
}

// ---- Start -------------------------------------------------------------------------------

std::expected<void, ShellError> Shell::start() {
    // The default menu is built only when none was requested and the builder left default_menu_
    // on.
    if (!requested_menu_ && default_menu_) {
        requested_menu_ = default_application_menu(inputs_.product_name);
    }
    if (!platform::is_process_main_thread()) {
        // Running off the main thread ends the process rather than returning a ShellError.
        throw FatalError(kOffMainThread);
    }
    main_thread_.claim();
    // Each step returns the first failure unchanged, and the later steps do not run.
    if (auto installed = install_menu(); !installed) {
        return installed;
    }
    if (auto added = add_builtin_plugins(); !added) {
        return added;
    }
    // Reached only when the menu and every built-in plug-in were added.
    return plugins_.set_up_all(inputs_.plugin_settings, handle());
}

std::expected<void, ShellError> Shell::install_menu() {
    if (!requested_menu_) {
        return {};
    }
    return menus_.install(
        platform_, *requested_menu_,
        platform::AboutInfo{inputs_.product_name, inputs_.version, inputs_.default_window_icon});
}

std::expected<void, ShellError> Shell::add_builtin_plugins() {
    const std::array builtins{init_path_plugin(),    init_event_plugin(), init_window_plugin(),
                              init_webview_plugin(), init_app_plugin(),   init_resources_plugin(),
                              init_image_plugin(),   init_menu_plugin()};
    // The built-ins are added in this order; the first add that fails is returned and the rest are
    // not added.
    for (const auto& plugin : builtins) {
        if (auto added = plugins_.add(plugin, inputs_.plugin_settings, handle()); !added) {
            return added;
        }
    }
    // The state store's first entries, then the channel plug-in, as the start order has them.
    put_initial_state();
    return plugins_.add(init_channel_plugin(), inputs_.plugin_settings, handle());
}

void Shell::put_initial_state() {
    state_.put(std::make_shared<LaunchEnvironment>(capture_environment()));
    // document_died reads this entry without a check, so it must be in place before any web view
    // exists.
    state_.put(std::make_shared<ParkedChannelData>());
}

// ---- Loop --------------------------------------------------------------------------------

int Shell::run_loop() {
    // Blocks in run; each platform event goes to handle_platform_event.
    const int status = platform_.loop().run(
        [this](const platform::PlatformEvent& event) { handle_platform_event(event); });
    // Plug-ins hear the exit status before the handle tables are emptied.
    broadcast(ExitEvent{status});
    clear_handle_tables();
    return status;
}

void Shell::handle_platform_event(const platform::PlatformEvent& event) {
    std::visit(Overloaded{
                   [this](const platform::LoopReady&) { on_ready(); },
                   [this](const platform::WindowCloseRequested& e) {
                       if (const auto label = windows_.label_of(e.window)) {
                           close_requested(*label);
                       }
                   },
                   [this](const platform::WindowDestroyed& e) { on_window_destroyed(e.window); },
                   [this](const platform::WindowThemeChanged& e) { on_theme_changed(e); },
                   [this](const platform::MenuActivated& e) { on_menu(e); },
               },
               event);
}

void Shell::on_ready() {
    // exchange returns the old flag, so only the first LoopReady creates windows and broadcasts
    // ReadyEvent.
    if (std::exchange(ready_seen_, true)) {
        return;
    }
    try {
        // Any std::exception here, a failed configured window included, becomes a FatalError
        // prefixed "Failed to setup app: ", ending the process.
        create_configured_windows();
    } catch (const std::exception& error) {
        throw FatalError(std::string("Failed to setup app: ") + error.what());
    }
    // Plug-ins hear ready only after every configured window was created.
    broadcast(ReadyEvent{});
}

void Shell::create_configured_windows() {
    for (const auto& settings : inputs_.windows) {
        if (!settings.create) {
            continue;
        }
        auto request = window_request_from_settings(settings, inputs_.default_window_icon);
        if (auto created = windows_.create(std::move(request)); !created) {
            // The ShellError becomes an exception so that on_ready turns it into a FatalError.
            throw std::runtime_error(created.error().message);
        }
    }
}

// A close request from the window's button, the menu or a page: the plug-ins hear it, then
// the close path runs.
void Shell::close_requested(std::string_view label) {
    // Plug-ins hear the request before the window's pages do or the window goes.
    broadcast(WindowCloseRequestedEvent{std::string(label)});
    request_window_close(label);
}

void Shell::request_window_close(std::string_view label) {
    // A page of that window that listens decides itself; the close is held back.
    if (!windows_.has_window(label)) {
        // Unknown label: no event to pages and no destroy.
        return;
    }
    const auto recipients = own_page_listeners(label, kCloseRequested);
    // With no listening own page the window is destroyed at once; otherwise only the event goes
    // out, with a null payload, and the window is not destroyed here.
    if (recipients.empty()) {
        windows_.destroy(label);
        return;
    }
    events_.deliver(recipients, kCloseRequested, nullptr);
}

void Shell::on_window_destroyed(platform::WindowId id) {
    if (const auto label = windows_.label_of(id)) {
        windows_.forget(*label);
    }
}

void Shell::on_theme_changed(const platform::WindowThemeChanged& change) {
    if (const auto label = windows_.label_of(change.window)) {
        // The payload is "dark" for the dark theme and "light" for any other.
        events_.deliver(own_page_listeners(*label, kThemeChanged), kThemeChanged,
                        change.theme == platform::Theme::dark ? "dark" : "light");
    }
}

void Shell::on_menu(const platform::MenuActivated& activation) {
    // The menu's quit goes straight to quit_loop with status 0, with no exit request, while its
    // close goes through close_requested like the window's button.
    run_menu_item(activation,
                  MenuItemTargets{
                      .platform = platform_,
                      .windows = windows_,
                      .quit = [this] { quit_loop(0); },
                      .request_close = [this](std::string_view label) { close_requested(label); }});
}

// Listeners of `event` for the window `label` among the window's own pages: what happens to a
// window is its own pages' business, whatever target a listener of another window chose.
std::vector<EventRecipients> Shell::own_page_listeners(std::string_view label,
                                                       std::string_view event) {
    // A window without web views has no own pages, so nothing is looked up.
    const auto own_webviews = windows_.webview_labels_of(label);
    if (own_webviews.empty()) {
        return {};
    }
    auto recipients =
        events_.listeners().recipients(event, EventTarget::window(std::string(label)));
    // Drops every group whose web view is not one of this window's, such as a listener in window b
    // that targeted window a.
    std::erase_if(recipients, [&](const EventRecipients& group) {
        return std::ranges::find(own_webviews, group.webview_label) == own_webviews.end();
    });
    return recipients;
}

void Shell::broadcast(const LoopEvent& event) {
    plugins_.broadcast(handle(), event);
}

void Shell::raise_exit_request(std::optional<int> status) {
    // Plug-ins may prevent the exit while it is broadcast; if none did, the loop quits with the
    // given status, or 0 when none was given.
    const ExitRequestedEvent request(status);
    broadcast(request);
    if (!request.exit_prevented()) {
        quit_loop(status.value_or(0));
    }
}

void Shell::quit_loop(int status) {
    // Answers given before the quit still go out, as they did when each went at once.
    bridge_.scripts().flush_all();
    platform_.loop().quit(status);
}

void Shell::clear_handle_tables() {
    // Runs after the exit broadcast, so plug-ins could still reach their handles while hearing it.
    global_handles_.clear();
    for (const auto& table : windows_.handle_tables()) {
        table->clear();
    }
}

// ---- What every web view is given --------------------------------------------------------

std::vector<std::string> Shell::page_scripts(const WebviewRef& webview) {
    return bridge_.page_scripts(webview, plugins_.page_scripts());
}

void Shell::ipc_request(const WebviewRef& webview, platform::SchemeRequest request,
                        platform::SchemeResponder responder) {
    bridge_.ipc_request(handle(), webview, std::move(request), std::move(responder));
}

void Shell::script_message(const WebviewRef& webview, platform::ScriptMessage message) {
    bridge_.script_message(handle(), webview, std::move(message));
}

bool Shell::allow_navigation(const WebviewRef& webview,
                             const platform::NavigationRequest& request) {
    return plugins_.allow_navigation(handle(), NavigationHookArgs{webview, request});
}

void Shell::page_loaded(const WebviewRef& webview, const platform::PageLoadEvent& event) {
    // What the document before had pending went with it.
    if (event.stage == platform::PageLoadEvent::Stage::committed) {
        // Only a committed load replaces the document; earlier stages leave listeners and parked
        // data alone.
        document_died(webview.label);
        recovery_.page_shown(webview.label, event.url);
    }
    plugins_.page_loaded(handle(), PageLoadHookArgs{webview, event});
}

void Shell::web_process_ended(const WebviewRef& webview, const platform::WebProcessEnd& end) {
    // The document is gone either way, even when the native web view is already gone too.
    document_died(webview.label);
    auto* native = windows_.native_webview(webview.label);
    if (native == nullptr) {
        return;
    }
    // Recovery picks the step from this web view's record, kept current by page_loaded and
    // webview_created.
    const auto step = recovery_.decide(webview.label, end);
    switch (step.action) {
        case AfterProcessEnd::reload:
            native->load_url(step.address);
            break;
        case AfterProcessEnd::show_stopped_page:
            // The stopped page is HTML built around the address, loaded in place of the page.
            native->load_html(stopped_page(step.address));
            break;
        case AfterProcessEnd::stay_blank:
            // The own page cannot show either, so nothing in the window says why it is empty.
            std::fprintf(stderr,
                         "web view `%s` stays empty: its web process ended three times in a row, "
                         "each a minute or less after the one before; Reload in its context menu "
                         "loads the page again\n",
                         webview.label.c_str());
            native->stay_blank(step.address);
            break;
        case AfterProcessEnd::leave_as_is:
            break;
    }
}

// A web view's document is gone, replaced, with its web process or with the web view: its
// listeners and the channel data parked for it go with it. Answers and events still on their
// way are dropped by document (the web view's counter has moved on already).
void Shell::document_died(std::string_view webview_label) {
    // Both are keyed by label; the ParkedChannelData entry from put_initial_state is dereferenced
    // unchecked.
    events_.listeners().forget_webview(webview_label);
    state_.get<ParkedChannelData>()->drop_webview(webview_label);
}

// ---- What the shell hears of windows -----------------------------------------------------

void Shell::webview_entered(std::string_view label) {
    events_.emit_to(EventTarget::any(), kWebviewCreated,
                    nlohmann::json{{"label", std::string(label)}});
}

void Shell::window_created(std::string_view label) {
    plugins_.window_created(handle(), label);
    events_.emit_to(EventTarget::any(), kWindowCreated,
                    nlohmann::json{{"label", std::string(label)}});
}

void Shell::webview_created(const WebviewRef& webview) {
    if (const auto* native = windows_.native_webview(webview.label)) {
        // Seeds recovery with an address before any page_loaded, so a process end during the first
        // load still has one.
        recovery_.page_shown(webview.label, native->url());  // the address it is loading
    }
    plugins_.webview_created(handle(), webview);
}

void Shell::window_gone(std::string_view label, std::span<const std::string> webview_labels,
                        bool last_window) {
    // Each of the window's web views loses its listeners, parked channel data and recovery record.
    for (const auto& webview : webview_labels) {
        document_died(webview);
        recovery_.forget(webview);
    }
    broadcast(WindowDestroyedEvent{std::string(label)});
    // Closing the last window asks to exit with no status: plug-ins can prevent it, otherwise the
    // loop quits with 0.
    if (last_window) {
        raise_exit_request(std::nullopt);
    }
}

}  // namespace velto
