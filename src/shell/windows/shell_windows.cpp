// Windows and their web views: label reservation, native creation on the main thread, what
// every web view is given, and the end of a window.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "context/assets/asset_origin.hpp"
#include "shell/shell.hpp"
#include "shell/windows/media_capture.hpp"
#include "support/url.hpp"

namespace velto {

namespace {

// The webview-created event is emitted before the native creation. The window-created event is
// emitted after it.
constexpr std::string_view kWindowCreated = "velto://window-created";
constexpr std::string_view kWebviewCreated = "velto://webview-created";

// Only the exact text "true" turns this on. "1" or "TRUE" leave it off.
bool automation_switch_on() {
    const char* value = std::getenv("VELTO_WEBVIEW_AUTOMATION");
    return value != nullptr && std::strcmp(value, "true") == 0;
}

// The origin the window's own-page answers allow cross-origin reads from.
std::string origin_of(std::string_view address) {
    // An address that does not parse gives the literal origin text "null".
    const auto parsed = parse_web_address(address);
    return parsed ? quillmere::asset_origin_for(*parsed) : std::string("null");
}

}  // namespace

// Reserves the label in both registries, then builds the native window, either directly on the
// main thread or in a posted task. If building fails, the reservation is dropped so the label can
// be used again. The label is copied first because the request may be moved into the task.
std::expected<void, ShellError> Shell::create_window(WindowRequest request) {
    const std::string label = request.label;
    {
        // Both registries are checked and filled under their locks, so two creations with
        // one label cannot both pass.
        auto webviews = webviews_.lock();
        auto windows = windows_.lock();
        // The web-view registry is consulted only when a web view is asked for. The window
        // registry is checked in every case.
        if (request.webview && webviews->contains(label)) {
            return std::unexpected(
                ShellError{"a webview with label `" + label + "` already exists"});
        }
        if (windows->contains(label)) {
            return std::unexpected(
                ShellError{"a window with label `" + label + "` already exists"});
        }
        // The parent is checked again here, under the same locks as the insertion.
        if (request.parent_label && !windows->contains(*request.parent_label)) {
            return std::unexpected(ShellError{"window not found"});
        }
        // The record lists its web-view labels so that forget_window can drop them with the
        // window.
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
        // This is emitted after both locks are released.
        handle().emit(kWebviewCreated, nlohmann::json{{"label", label}});
    }
    if (is_main_thread()) {
        if (auto created = create_native(request); !created) {
            forget_window(label);
            return std::unexpected(ShellError{created.error()});
        }
    } else {
        // A failure inside the task is only logged and the label forgotten, because the caller has
        // already returned success.
        const bool posted = post([this, request = std::move(request)] {
            if (auto created = create_native(request); !created) {
                std::fprintf(stderr, "failed to create window `%s`: %s\n", request.label.c_str(),
                             created.error().c_str());
                forget_window(request.label);
            }
        });
        // When posting fails, the entries are erased directly rather than through forget_window.
        // No destroyed event is broadcast and no exit is requested, even if this was the only
        // window.
        if (!posted) {
            auto webviews = webviews_.lock();
            auto windows = windows_.lock();
            webviews->erase(label);
            windows->erase(label);
            return std::unexpected(ShellError{kSendFailed});
        }
    }
    return {};
}

std::expected<void, std::string> Shell::create_native(const WindowRequest& request) {
    // If destroy_window forgot the label before a posted task ran, nothing is built and success is
    // returned.
    if (!windows_.lock()->contains(request.label)) {
        return {};  // closed before it came into being
    }
    auto description = request.window;
    if (request.parent_label) {
        // A parent whose native window does not exist yet is skipped, so the child is made without
        // one.
        const auto parent = native_windows_.find(*request.parent_label);
        if (parent != native_windows_.end()) {
            description.parent = parent->second->id();
        }
    }
    std::unique_ptr<platform::Window> window;
    std::unique_ptr<platform::WebView> webview;
    try {
        window = platform_.create_window(description);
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
    // The maps are filled only after the window and its web view both exist, so they never hold a
    // half-built pair.
    labels_by_id_[window->id()] = request.label;
    native_windows_[request.label] = std::move(window);
    if (webview) {
        native_webviews_[request.label] = std::move(webview);
    }
    // Window hooks and the window-created event come first, then the web-view hooks.
    announce_window_created(request.label);
    if (request.webview) {
        announce_webview_created(WebviewRef{request.label, request.label});
    }
    return {};
}

std::unique_ptr<platform::WebView> Shell::assemble_webview(platform::Window& window,
                                                           const WindowRequest& request) {
    const auto& wanted = *request.webview;
    const WebviewRef ref{request.label, request.label};
    std::vector<std::string> plugin_scripts;
    {
        // The scripts are copied so that the plugin lock is released before the bridge call and
        // the native creation.
        auto plugins = plugins_.lock();
        for (const auto& entry : *plugins) {
            if (entry.plugin.page_script) {
                plugin_scripts.push_back(*entry.plugin.page_script);
            }
        }
    }

    platform::WebViewDescription description;
    description.url = wanted.url;
    description.user_agent = wanted.user_agent;
    description.devtools = wanted.devtools;
    description.data_context = data_context_for(wanted, request.label);
    description.user_scripts = bridge_.page_scripts(
        PageScriptInputs{ipc_client_script_, request.label, request.label, plugin_scripts});

    // The origin comes from the initial address and is captured once. Later navigations of the
    // view do not change what its "velto" answers allow.
    const auto own_origin = origin_of(wanted.url);
    description.schemes["velto"] = [this, own_origin](platform::SchemeRequest scheme_request,
                                                      platform::SchemeResponder responder) {
        // Without an own-pages handler, every "velto" request gets an empty 404.
        responder.respond(inputs_.own_pages
                              ? inputs_.own_pages(own_origin, scheme_request)
                              : platform::SchemeResponse{.status = 404, .headers = {}, .body = {}});
    };
    description.schemes["ipc"] = [this, ref](platform::SchemeRequest scheme_request,
                                             platform::SchemeResponder responder) {
        bridge_.ipc_request(handle(), ref, std::move(scheme_request), std::move(responder));
    };
    description.on_script_message = [this, ref](platform::ScriptMessage message) {
        bridge_.script_message(handle(), ref, std::move(message));
    };
    description.decide_navigation = [this, ref](const platform::NavigationRequest& navigation) {
        return decide_navigation(ref, navigation);
    };
    // The decision uses only the requesting origin, never the view or the plugins.
    description.decide_media_capture = [](const platform::MediaCaptureRequest& capture) {
        return decide_media_capture(capture.origin);
    };
    description.on_page_load = [this, ref](const platform::PageLoadEvent& event) {
        on_page_load(ref, event);
    };
    return platform_.create_webview(window, std::move(description));
}

std::shared_ptr<platform::WebsiteDataContext> Shell::data_context_for(const WebviewRequest& request,
                                                                      const std::string& label) {
    // An incognito view gets a fresh ephemeral context, which is neither stored nor shared.
    if (request.incognito) {
        return platform_.ephemeral_data_context();
    }
    // Views naming the same directory share one context. The empty key stands for the default
    // context.
    const std::string key = request.data_directory ? request.data_directory->string() : "";
    auto store = data_contexts_.lock();
    auto found = store->find(key);
    if (found == store->end()) {
        auto context = request.data_directory ? platform_.data_context_in(*request.data_directory)
                                              : platform_.default_data_context();
        found = store->emplace(key, DataContextEntry{std::move(context), {}}).first;
    }
    // With the automation switch on, the view is not recorded against its context.
    if (!automation_switch_on()) {
        found->second.webview_labels.insert(label);
    }
    return found->second.context;
}

// Destroying an existing native window leaves the records in place here. A window not yet built is
// forgotten at once, and its pending creation then finds no label and builds nothing.
void Shell::destroy_window(std::string_view label) {
    const auto native = native_windows_.find(label);
    if (native == native_windows_.end()) {
        // Not on screen yet: there is nothing to wait for.
        if (windows_.lock()->contains(label)) {
            forget_window(std::string(label));
        }
        return;
    }
    native->second->destroy();
}

void Shell::forget_window(const std::string& label) {
    std::vector<std::string> webview_labels;
    bool last_window = false;
    {
        auto webviews = webviews_.lock();
        auto windows = windows_.lock();
        const auto found = windows->find(label);
        if (found == windows->end()) {
            return;
        }
        // The labels are copied because the record is erased on the next line.
        webview_labels = found->second.webview_labels;
        windows->erase(found);
        for (const auto& webview : webview_labels) {
            webviews->erase(webview);
        }
        // This is read under the same lock as the erase, so it reflects the registry right after
        // this window left.
        last_window = windows->empty();
    }
    {
        // Entries stay in the store even when their label set becomes empty; only these labels are
        // removed.
        auto store = data_contexts_.lock();
        for (auto& [key, entry] : *store) {
            for (const auto& webview : webview_labels) {
                entry.webview_labels.erase(webview);
            }
        }
    }
    for (const auto& webview : webview_labels) {
        native_webviews_.erase(webview);
        listeners_.forget_webview(webview);
    }
    if (const auto native = native_windows_.find(label); native != native_windows_.end()) {
        labels_by_id_.erase(native->second->id());
        native_windows_.erase(native);
    }
    // Broadcast only after every map has dropped the window.
    broadcast(WindowDestroyedEvent{label});
    if (last_window) {
        // When the last registered window goes, an exit is requested with no code.
        raise_exit_request(std::nullopt);
    }
}

bool Shell::decide_navigation(const WebviewRef& webview,
                              const platform::NavigationRequest& request) {
    auto plugins = plugins_.lock();
    for (const auto& entry : *plugins) {
        const auto& hook = entry.plugin.hooks.navigation;
        // The first hook that returns false blocks the navigation, and later hooks are not asked.
        // With no hooks, every navigation is allowed.
        if (hook && !hook(handle(), NavigationHookArgs{webview, request})) {
            return false;
        }
    }
    return true;
}

void Shell::on_page_load(const WebviewRef& webview, const platform::PageLoadEvent& event) {
    // The listeners went with the document that registered them.
    if (event.stage == platform::PageLoadEvent::Stage::committed) {
        // Listeners are dropped before the plugins hear of the commit.
        listeners_.forget_webview(webview.label);
    }
    auto plugins = plugins_.lock();
    for (const auto& entry : *plugins) {
        if (entry.plugin.hooks.page_load) {
            entry.plugin.hooks.page_load(handle(), PageLoadHookArgs{webview, event});
        }
    }
}

void Shell::announce_window_created(std::string_view label) {
    {
        auto plugins = plugins_.lock();
        for (const auto& entry : *plugins) {
            if (entry.plugin.hooks.window_created) {
                entry.plugin.hooks.window_created(handle(), label);
            }
        }
    }
    // The event is emitted after the plugin lock is released.
    handle().emit(kWindowCreated, nlohmann::json{{"label", std::string(label)}});
}

// No event is emitted here; the webview-created event went out in create_window, before the native
// creation.
void Shell::announce_webview_created(const WebviewRef& webview) {
    auto plugins = plugins_.lock();
    for (const auto& entry : *plugins) {
        if (entry.plugin.hooks.webview_created) {
            entry.plugin.hooks.webview_created(handle(), webview);
        }
    }
}

}  // namespace velto
