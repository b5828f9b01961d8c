// Windows and their web views: label reservation, native creation on the main thread, what
// every web view is given, and the end of a window.
#include "shell/windows/window_registry.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "context/assets/asset_origin.hpp"
#include "shell/windows/media_capture.hpp"
#include "support/fatal_error.hpp"
#include "support/url.hpp"

namespace velto {

namespace {

// Only the exact value "true" turns the switch on; an unset variable or any other value leaves it
// off.
bool automation_switch_on() {
    const char* value = std::getenv("VELTO_WEBVIEW_AUTOMATION");
    return value != nullptr && std::strcmp(value, "true") == 0;
}

// The origin the window's own-page answers allow cross-origin reads from.
std::string origin_of(std::string_view address) {
    const auto parsed = parse_web_address(address);
    // An address that does not parse gives the literal origin "null".
    return parsed ? quillmere::asset_origin_for(*parsed) : std::string("null");
}

// Shared lookup for both native maps: returns the raw pointer the unique_ptr holds, without taking
// ownership, or null for an unknown label. The transparent comparator lets a string_view be looked
// up without building a string.
template <class Map>
auto find_native(const Map& natives, std::string_view label)
    -> decltype(natives.begin()->second.get()) {
    const auto found = natives.find(label);
    return found == natives.end() ? nullptr : found->second.get();
}

}  // namespace

std::expected<void, ShellError> WindowRegistry::create(WindowRequest request) {
    // Copied first, because the request may be moved into the posted task below.
    const std::string label = request.label;
    {
        // Both registries are checked and filled under their locks, so two creations with
        // one label cannot both pass.
        auto webviews = webviews_.lock();
        // Where both locks are held at once they are taken in this order, webviews then windows:
        // here, in drop_reservation and in forget.
        auto windows = windows_.lock();
        // A web-view label clash matters only when the request has a web view; a window without
        // one reserves only the window label.
        if (request.webview && webviews->contains(label)) {
            return std::unexpected(
                ShellError{"a webview with label `" + label + "` already exists"});
        }
        if (windows->contains(label)) {
            return std::unexpected(
                ShellError{"a window with label `" + label + "` already exists"});
        }
        // A named parent must already be registered, though its native window may not exist yet;
        // create_native then opens the window without a parent.
        if (request.parent_label && !windows->contains(*request.parent_label)) {
            return std::unexpected(ShellError{"window not found"});
        }
        // The window's only web view carries the window's own label, so the WebviewRecord's
        // window_label and its key are both `label`.
        WindowRecord record;
        if (request.webview) {
            record.webview_labels.push_back(label);
            webviews->emplace(label, WebviewRecord{label, std::make_shared<HandleTable>()});
        }
        windows->emplace(label, std::move(record));
    }

    // Before the native creation, whose "velto://window-created" follows: event deliveries
    // off the main thread are posted, and pages hear the two in the order they happen.
    if (request.webview) {
        needs_.events.webview_entered(label);
    }
    // On the main thread the native window is made at once and a failure goes back to the caller;
    // from any other thread the work is posted, and a failure there can only be printed and
    // undone.
    if (needs_.main_thread.is_current()) {
        if (auto created = create_native(request); !created) {
            // Removes the reservation and sends window_gone for it, since webview_entered has
            // already been sent.
            forget(label);
            return std::unexpected(ShellError{created.error()});
        }
        return {};
    }
    const bool posted = needs_.main_thread.post([this, request = std::move(request)] {
        if (auto created = create_native(request); !created) {
            std::fprintf(stderr, "failed to create window `%s`: %s\n", request.label.c_str(),
                         created.error().c_str());
            forget(request.label);
        }
    });
    if (!posted) {
        // The task never ran, so no native object exists; only the registry entries are dropped
        // and no window_gone is sent.
        drop_reservation(label);
        return std::unexpected(ShellError{kSendFailed});
    }
    return {};
}

// Takes both locks in the same order as create, so the two entries go together.
void WindowRegistry::drop_reservation(std::string_view label) {
    auto webviews = webviews_.lock();
    auto windows = windows_.lock();
    webviews->erase(std::string(label));
    windows->erase(std::string(label));
}

std::expected<void, std::string> WindowRegistry::create_native(const WindowRequest& request) {
    // A destroy that came while the task waited in the queue has already forgotten the label, so
    // nothing is built.
    if (!has_window(request.label)) {
        return {};  // closed before it came into being
    }
    auto description = request.window;
    if (request.parent_label) {
        // A parent whose native window is not there yet is ignored.
        if (const auto* parent = native_window(*request.parent_label)) {
            description.parent = parent->id();
        }
    }
    std::unique_ptr<platform::Window> window;
    std::unique_ptr<platform::WebView> webview;
    // FatalError passes through untouched; any other exception destroys a half-made window and
    // becomes an error message, which create answers by forgetting the label.
    try {
        window = needs_.platform.create_window(description);
        if (request.webview) {
            webview = assemble_webview(*window, request);
        }
    } catch (const FatalError&) {
        throw;
    } catch (const std::exception& error) {
        if (window) {
            window->destroy();
        }
        return std::unexpected(std::string(error.what()));
    }
    // Entries are made only once both native objects exist, so a failure leaves nothing in the
    // native maps.
    labels_by_id_[window->id()] = request.label;
    native_windows_[request.label] = std::move(window);
    if (webview) {
        native_webviews_[request.label] = std::move(webview);
    }
    // Events follow the map entries, so listeners can already find the native objects by label.
    needs_.events.window_created(request.label);
    if (request.webview) {
        needs_.events.webview_created(WebviewRef{request.label, request.label});
    }
    return {};
}

// Every callback captures the WebviewRef by value and the services by reference, so the services
// object must outlive every web view.
std::unique_ptr<platform::WebView> WindowRegistry::assemble_webview(platform::Window& window,
                                                                    const WindowRequest& request) {
    const auto& wanted = *request.webview;
    const WebviewRef ref{request.label, request.label};
    auto& services = needs_.services;

    platform::WebViewDescription description;
    description.url = wanted.url;
    description.user_agent = wanted.user_agent;
    description.devtools = wanted.devtools;
    description.data_context = data_context_for(wanted, request.label);
    description.user_scripts = services.page_scripts(ref);

    // The origin is worked out once, from the view's starting address, not from whatever page it
    // shows later; with no own-page server every request gets a 404 with empty headers and body.
    description.schemes["velto"] =
        [&own_pages = needs_.own_pages, own_origin = origin_of(wanted.url)](
            platform::SchemeRequest scheme_request, platform::SchemeResponder responder) {
            responder.respond(
                own_pages ? own_pages(own_origin, scheme_request)
                          : platform::SchemeResponse{.status = 404, .headers = {}, .body = {}});
        };
    description.schemes["ipc"] = [&services, ref](platform::SchemeRequest scheme_request,
                                                  platform::SchemeResponder responder) {
        services.ipc_request(ref, std::move(scheme_request), std::move(responder));
    };
    description.on_script_message = [&services, ref](platform::ScriptMessage message) {
        services.script_message(ref, std::move(message));
    };
    description.decide_navigation = [&services,
                                     ref](const platform::NavigationRequest& navigation) {
        return services.allow_navigation(ref, navigation);
    };
    // The answer depends only on the requesting origin, not on which web view asks.
    description.decide_media_capture = [](const platform::MediaCaptureRequest& capture) {
        return decide_media_capture(capture.origin);
    };
    description.on_page_load = [&services, ref](const platform::PageLoadEvent& event) {
        services.page_loaded(ref, event);
    };
    description.on_web_process_ended = [&services, ref](const platform::WebProcessEnd& end) {
        services.web_process_ended(ref, end);
    };
    return needs_.platform.create_webview(window, std::move(description));
}

std::shared_ptr<platform::WebsiteDataContext> WindowRegistry::data_context_for(
    const WebviewRequest& request, const std::string& label) {
    // Incognito views take an ephemeral context and never enter the store.
    if (request.incognito) {
        return needs_.platform.ephemeral_data_context();
    }
    // Views without a data directory share the entry under the empty key; views naming one
    // directory share one context, made by the first of them.
    const std::string key = request.data_directory ? request.data_directory->string() : "";
    auto store = data_contexts_.lock();
    auto found = store->find(key);
    if (found == store->end()) {
        auto context = request.data_directory
                           ? needs_.platform.data_context_in(*request.data_directory)
                           : needs_.platform.default_data_context();
        found = store->emplace(key, DataContextEntry{std::move(context), {}}).first;
    }
    // With VELTO_WEBVIEW_AUTOMATION set to "true" the context is still shared, but the view's
    // label is not recorded under it.
    if (!automation_switch_on()) {
        found->second.webview_labels.insert(label);
    }
    return found->second.context;
}

void WindowRegistry::destroy(std::string_view label) {
    if (auto* window = native_window(label)) {
        window->destroy();
        return;
    }
    // Not on screen yet: there is nothing to wait for.
    if (has_window(label)) {
        forget(std::string(label));
    }
}

// Returns quietly for an unknown label, so a second forget of one window does nothing and sends no
// event.
void WindowRegistry::forget(const std::string& label) {
    std::vector<std::string> webview_labels;
    bool last_window = false;
    {
        auto webviews = webviews_.lock();
        auto windows = windows_.lock();
        const auto found = windows->find(label);
        if (found == windows->end()) {
            return;
        }
        // Copied before the erase, because the record goes with it and the labels are still needed
        // after the locks are released.
        webview_labels = found->second.webview_labels;
        windows->erase(found);
        for (const auto& webview : webview_labels) {
            webviews->erase(webview);
        }
        // True only for the forget that empties the window registry.
        last_window = windows->empty();
    }
    {
        // Taken after the registry locks are released; a context stays in the store even when no
        // view is left under it.
        auto store = data_contexts_.lock();
        for (auto& [key, entry] : *store) {
            for (const auto& webview : webview_labels) {
                entry.webview_labels.erase(webview);
            }
        }
    }
    for (const auto& webview : webview_labels) {
        native_webviews_.erase(webview);
    }
    // The window's id is read for labels_by_id_ while the native object still exists, then the
    // object is destroyed.
    if (const auto native = native_windows_.find(label); native != native_windows_.end()) {
        labels_by_id_.erase(native->second->id());
        native_windows_.erase(native);
    }
    // Sent last, once every map has dropped the window, and also for windows that never reached
    // the screen.
    needs_.events.window_gone(label, webview_labels, last_window);
}

std::vector<std::string> WindowRegistry::window_labels() const {
    std::vector<std::string> labels;
    auto windows = windows_.lock();
    for (const auto& [label, record] : *windows) {
        labels.push_back(label);
    }
    return labels;
}

std::vector<WebviewRef> WindowRegistry::webviews() const {
    std::vector<WebviewRef> refs;
    auto webviews = webviews_.lock();
    for (const auto& [label, record] : *webviews) {
        // Copies taken under the lock; the list can be stale as soon as it is returned.
        refs.push_back({record.window_label, label});
    }
    return refs;
}

std::optional<WebviewRef> WindowRegistry::find_webview(std::string_view label) const {
    auto webviews = webviews_.lock();
    const auto found = webviews->find(label);
    if (found == webviews->end()) {
        return std::nullopt;
    }
    return WebviewRef{found->second.window_label, found->first};
}

bool WindowRegistry::has_window(std::string_view label) const {
    return windows_.lock()->contains(label);
}

std::vector<std::string> WindowRegistry::webview_labels_of(std::string_view window_label) const {
    auto windows = windows_.lock();
    const auto found = windows->find(window_label);
    return found == windows->end() ? std::vector<std::string>{} : found->second.webview_labels;
}

// Null for an unknown label; a returned table stays alive through its shared_ptr after the window
// is forgotten.
std::shared_ptr<HandleTable> WindowRegistry::window_handles(std::string_view label) const {
    auto windows = windows_.lock();
    const auto found = windows->find(label);
    return found == windows->end() ? nullptr : found->second.handles;
}

std::shared_ptr<HandleTable> WindowRegistry::webview_handles(std::string_view label) const {
    auto webviews = webviews_.lock();
    const auto found = webviews->find(label);
    return found == webviews->end() ? nullptr : found->second.handles;
}

// Each lock is released before the next is taken, so the result is not one snapshot of both
// registries.
std::vector<std::shared_ptr<HandleTable>> WindowRegistry::handle_tables() const {
    std::vector<std::shared_ptr<HandleTable>> tables;
    {
        auto windows = windows_.lock();
        for (const auto& [label, record] : *windows) {
            tables.push_back(record.handles);
        }
    }
    auto webviews = webviews_.lock();
    for (const auto& [label, record] : *webviews) {
        tables.push_back(record.handles);
    }
    return tables;
}

platform::Window* WindowRegistry::native_window(std::string_view label) const {
    return find_native(native_windows_, label);
}

platform::WebView* WindowRegistry::native_webview(std::string_view label) const {
    return find_native(native_webviews_, label);
}

// Ids are entered by create_native and erased by forget, so a closed window's id finds nothing.
std::optional<std::string> WindowRegistry::label_of(platform::WindowId id) const {
    const auto found = labels_by_id_.find(id);
    if (found == labels_by_id_.end()) {
        return std::nullopt;
    }
    return found->second;
}

// The first focused window in label order; none when no native window is focused.
std::optional<std::string> WindowRegistry::focused_label() const {
    for (const auto& [label, window] : native_windows_) {
        if (window->is_focused()) {
            return label;
        }
    }
    return std::nullopt;
}

}  // namespace velto
