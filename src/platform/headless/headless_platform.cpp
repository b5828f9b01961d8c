/*
 * Stands in for the desktop in tests. Each window and web view it creates is a shared record that
 * it keeps in a list and hands to the HeadlessWindow or HeadlessWebView it returns. A test then
 * injects desktop actions: closing, menu choices, theme changes, scheme requests, script messages,
 * navigation and web process ends. Each one is posted to the HeadlessLoop, so it runs in order on
 * the loop thread. When a failure string is set, the matching create or install call throws it.
 * Web views are addressed by their index in creation order.
 */
#include "platform/headless/headless_platform.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/headless/headless_window.hpp"

namespace velto::platform::headless {

namespace {

std::uint32_t to_pixels(double points) {
    // Rounds to the nearest pixel and makes zero or negative sizes 0: 799.6 gives 800, and -3
    // gives 0.
    return points <= 0 ? 0 : static_cast<std::uint32_t>(std::lround(points));
}

bool contains(const Monitor& monitor, double x, double y) {
    // Half-open box: with the default monitor at 0,0 and 1920 wide, x 1919.5 is inside and x 1920
    // is not.
    return x >= monitor.position.x && y >= monitor.position.y &&
           x < monitor.position.x + static_cast<double>(monitor.size.width) &&
           y < monitor.position.y + static_cast<double>(monitor.size.height);
}

}  // namespace

HeadlessPlatform::HeadlessPlatform(std::chrono::milliseconds stall_limit)
    : loop_(stall_limit),
      monitors_{Monitor{"HEADLESS-1", {1920, 1080}, {0, 0}, {{0, 0}, {1920, 1050}}, 1.0}} {}

HeadlessPlatform::~HeadlessPlatform() = default;

std::unique_ptr<Window> HeadlessPlatform::create_window(const WindowDescription& description) {
    if (window_failure_) {
        // Thrown before any id is taken or record kept.
        throw std::runtime_error(*window_failure_);
    }
    auto record = std::make_shared<WindowRecord>();
    record->id = next_window_++;
    record->description = description;
    record->title = description.title;
    record->inner_size = {to_pixels(description.width), to_pixels(description.height)};
    // A missing coordinate becomes 0, and a fractional one is truncated toward zero: -10.7 gives
    // -10.
    record->position = {static_cast<std::int32_t>(description.x.value_or(0)),
                        static_cast<std::int32_t>(description.y.value_or(0))};
    record->desktop_theme = desktop_theme_;
    record->fullscreen = description.fullscreen;
    record->maximized = description.maximized;
    record->visible = description.visible;
    // A window that starts hidden is never focused, whatever focus asks.
    record->focused = description.visible && description.focus;
    windows_.push_back(record);
    // windows_ keeps its own reference, so the record stays readable through window_titled after
    // the window object is gone.
    return std::make_unique<HeadlessWindow>(record, loop_);
}

std::unique_ptr<WebView> HeadlessPlatform::create_webview(Window& window,
                                                          WebViewDescription description) {
    if (webview_failure_) {
        throw std::runtime_error(*webview_failure_);
    }
    auto record = std::make_shared<WebViewRecord>();
    record->window = window.id();
    record->url = description.url;
    record->description = std::move(description);
    // The index this push gives is the number that send_scheme_request, send_script_message,
    // navigate and end_web_process take.
    webviews_.push_back(record);
    return std::make_unique<HeadlessWebView>(record);
}

std::shared_ptr<WebsiteDataContext> HeadlessPlatform::default_data_context() {
    // Made on first request and the same afterwards; every context, of any kind, is also kept in
    // data_contexts_.
    if (!default_context_) {
        default_context_ =
            std::make_shared<HeadlessDataContext>(HeadlessDataContext::Kind::default_store, "");
        data_contexts_.push_back(default_context_);
    }
    return default_context_;
}

std::shared_ptr<WebsiteDataContext> HeadlessPlatform::ephemeral_data_context() {
    auto context = std::make_shared<HeadlessDataContext>(HeadlessDataContext::Kind::ephemeral, "");
    data_contexts_.push_back(context);
    return context;
}

std::shared_ptr<WebsiteDataContext> HeadlessPlatform::data_context_in(
    const std::filesystem::path& directory) {
    auto context = std::make_shared<HeadlessDataContext>(HeadlessDataContext::Kind::directory,
                                                         directory.string());
    data_contexts_.push_back(context);
    return context;
}

void HeadlessPlatform::install_application_menu(const MenuBar& menu, const AboutInfo& about) {
    if (menu_failure_) {
        throw std::runtime_error(*menu_failure_);
    }
    menu_ = menu;
    about_ = about;
}

void HeadlessPlatform::show_about() {
    ++about_shown_;
}

std::vector<Monitor> HeadlessPlatform::monitors() const {
    return monitors_;
}

std::optional<Monitor> HeadlessPlatform::primary_monitor() const {
    if (monitors_.empty()) {
        return std::nullopt;
    }
    return monitors_.front();
}

std::optional<Monitor> HeadlessPlatform::monitor_from_point(double x, double y) const {
    const auto found =
        std::ranges::find_if(monitors_, [&](const Monitor& m) { return contains(m, x, y); });
    if (found == monitors_.end()) {
        return std::nullopt;
    }
    return *found;
}

CursorPosition HeadlessPlatform::cursor_position() const {
    return cursor_;
}

void HeadlessPlatform::set_badge_label(std::optional<std::string> label) {
    std::lock_guard lock(badge_mutex_);
    badge_history_.push_back(std::move(label));
}

std::optional<std::string> HeadlessPlatform::badge_label() const {
    std::lock_guard lock(badge_mutex_);
    // Each set appends, nullopt included, so the current label is the last entry, and nullopt when
    // nothing was ever set.
    return badge_history_.empty() ? std::nullopt : badge_history_.back();
}

std::vector<std::optional<std::string>> HeadlessPlatform::badge_history() const {
    std::lock_guard lock(badge_mutex_);
    return badge_history_;
}

bool HeadlessPlatform::set_desktop_theme(Theme theme) {
    // Every record takes the new theme, but WindowThemeChanged is queued only for a window whose
    // theme actually changed, that is not destroyed, and whose description sets no theme of its
    // own.
    return loop_.post([this, theme] {
        desktop_theme_ = theme;
        for (const auto& record : windows_) {
            const bool changed = record->desktop_theme != theme;
            record->desktop_theme = theme;
            if (changed && !record->destroyed && !record->description.theme) {
                loop_.post_event(WindowThemeChanged{record->id, theme});
            }
        }
    });
}

bool HeadlessPlatform::click_close(WindowId window) {
    return loop_.post_event(WindowCloseRequested{window});
}

bool HeadlessPlatform::choose_menu(MenuAction action, std::optional<WindowId> window) {
    return loop_.post_event(MenuActivated{action, window});
}

bool HeadlessPlatform::send_scheme_request(std::size_t webview, std::string scheme,
                                           SchemeRequest request) {
    return loop_.post(
        [this, webview, scheme = std::move(scheme), request = std::move(request)]() mutable {
            // at throws for an index never created, and run rethrows that to the test.
            auto record = webviews_.at(webview);
            const auto handler = record->description.schemes.find(scheme);
            const auto index = record->exchanges.size();
            record->exchanges.push_back({scheme, request, std::nullopt});
            // The exchange is already recorded, so an unknown scheme or a released view still
            // leaves an entry, answered 404 at once without calling any handler.
            if (handler == record->description.schemes.end() || record->released) {
                record->exchanges[index].response = SchemeResponse{404, {}, {}};
                return;
            }
            // The answer finds its exchange by index, which stays valid however late it comes,
            // since push_back keeps earlier indices.
            SchemeResponder responder([this, record, index](SchemeResponse response) {
                auto land = [record, index, response = std::move(response)]() mutable {
                    record->exchanges[index].response = std::move(response);
                };
                // Off the loop thread the answer is posted, so exchanges is written on the loop
                // thread either way; once the loop has ended that post fails and the answer is
                // dropped.
                if (loop_.is_main_thread()) {
                    land();
                } else {
                    loop_.post(std::move(land));
                }
            });
            handler->second(std::move(request), std::move(responder));
        });
}

bool HeadlessPlatform::send_script_message(std::size_t webview, ScriptMessage message) {
    return loop_.post([this, webview, message = std::move(message)]() mutable {
        auto record = webviews_.at(webview);
        // A released view, or one with no script message handler, drops the message.
        if (!record->released && record->description.on_script_message) {
            record->description.on_script_message(std::move(message));
        }
    });
}

bool HeadlessPlatform::navigate(std::size_t webview, std::string url) {
    return loop_.post([this, webview, url = std::move(url)] {
        auto record = webviews_.at(webview);
        const auto& decide = record->description.decide_navigation;
        // A released view or a refused navigation changes nothing and reports no load.
        if (record->released || (decide && !decide(NavigationRequest{url, true}))) {
            return;
        }
        record->url = url;
        record->blank_reload_url.reset();
        const auto& on_load = record->description.on_page_load;
        if (on_load) {
            on_load(PageLoadEvent{PageLoadEvent::Stage::started, url});
        }
        // document goes up by one between the started and committed reports, for each navigation
        // that is not refused.
        ++record->document;
        if (on_load) {
            on_load(PageLoadEvent{PageLoadEvent::Stage::committed, url});
            on_load(PageLoadEvent{PageLoadEvent::Stage::finished, url});
        }
    });
}

bool HeadlessPlatform::end_web_process(std::size_t webview, WebProcessEnd end) {
    return loop_.post([this, webview, end] {
        auto record = webviews_.at(webview);
        if (record->released) {
            return;
        }
        // A web process end also counts as a new document, even with no handler to tell.
        ++record->document;
        if (record->description.on_web_process_ended) {
            record->description.on_web_process_ended(end);
        }
    });
}

std::shared_ptr<WindowRecord> HeadlessPlatform::window_titled(std::string_view title) const {
    const auto found =
        std::ranges::find_if(windows_, [&](const auto& record) { return record->title == title; });
    // First match in creation order; records are never removed here, so destroyed windows can
    // match too.
    return found == windows_.end() ? nullptr : *found;
}

}  // namespace velto::platform::headless
