// The desktop backend in this process, on an X server of its own: whichever way a scheme request
// goes, every engine object the backend made or was handed for it is gone when the test ends;
// the about panel shows the application's icon, the menu bar shows no empty menu, and no frame
// opens a print dialog.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "platform/gtk/desktop_platform.hpp"
#include "platform/gtk/desktop_window.hpp"
#include "test_folder.hpp"

namespace velto::platform::gtk {
namespace {

using namespace std::chrono_literals;

// The page posts to the probe scheme and reports what came back on its own scheme.
constexpr const char* kPage = "<!doctype html><title>backend</title>";
constexpr const char* kProbe = R"js(
fetch('probe://test/', {method: 'POST', body: 'abc'})
  .then(answer => answer.text().then(text => answer.status + ' ' + text), () => 'failed')
  .then(seen => fetch('page://test/report?' + encodeURIComponent(seen)))
)js";
constexpr const char* kReport = "page://test/report?";
constexpr guint kLimitSeconds = 60;

SchemeResponse answer(std::uint16_t status, std::string_view text) {
    SchemeResponse response{status, {}, {text.begin(), text.end()}};
    // The page is of another scheme.
    response.headers.append("Access-Control-Allow-Origin", "*");
    return response;
}

class DesktopBackend;
using Probe = std::function<void(DesktopBackend&, SchemeRequest, SchemeResponder)>;

struct Row {
    std::string name;
    Probe probe;                      // none: the view has no handler for the scheme
    std::optional<std::string> seen;  // what the page reports; none when the view goes first
};

class DesktopBackend : public ::testing::TestWithParam<Row> {
  public:
    // The next body stream the backend is handed is closed before it is read.
    void break_next_body() { break_next_body_ = true; }
    void on_worker(std::function<void()> work) { workers_.emplace_back(std::move(work)); }
    void close_view() {
        webview_.reset();
        window_.reset();
    }
    EventLoop& loop() { return platform_->loop(); }

  protected:
    void SetUp() override {
        platform_ = std::make_unique<DesktopPlatform>(DesktopPlatformOptions{
            .application_id = "com.quillmere.backend-test",
            .watch_objects = [this](GObject* object) { watch(object); },
        });
    }

    void TearDown() override {
        close_view();
        for (auto& worker : workers_) {
            worker.join();
        }
        // Some go only as the main context turns: answers carried to it, requests let go on it.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!live_.empty() && std::chrono::steady_clock::now() < deadline) {
            if (!g_main_context_iteration(nullptr, FALSE)) {
                std::this_thread::sleep_for(5ms);
            }
        }
        std::string names;
        for (const auto& [object, type] : live_) {
            names += " " + type;
            delete static_cast<Watched*>(g_object_steal_data(object, kWatchKey));
        }
        EXPECT_TRUE(live_.empty()) << live_.size() << " outlived the test:" << names;
        platform_.reset();
    }

    // The loop's status: 0 once the page has reported or the row has ended the run.
    int run() {
        const guint limit = g_timeout_add_seconds(
            kLimitSeconds,
            [](gpointer self) -> gboolean {
                static_cast<DesktopBackend*>(self)->loop().quit(1);
                return G_SOURCE_REMOVE;
            },
            this);
        const int status = loop().run([this](const PlatformEvent& event) {
            if (std::holds_alternative<LoopReady>(event)) {
                open();
            }
        });
        if (status != 1) {
            g_source_remove(limit);
        }
        return status;
    }

    std::optional<std::string> seen_;

  private:
    // Kept as the object's data, which goes at finalization only: weak references are told at
    // disposal already, which destroying a widget brings about however many hold it.
    struct Watched {
        DesktopBackend* test;
        GObject* object;
    };
    static constexpr const char* kWatchKey = "velto-test-watch";

    static void finalized(gpointer data) {
        const std::unique_ptr<Watched> watched(static_cast<Watched*>(data));
        watched->test->live_.erase(watched->object);
    }

    void watch(GObject* object) {
        if (break_next_body_ && G_IS_INPUT_STREAM(object)) {
            break_next_body_ = false;
            g_input_stream_close(G_INPUT_STREAM(object), nullptr, nullptr);
        }
        if (live_.emplace(object, G_OBJECT_TYPE_NAME(object)).second) {
            g_object_set_data_full(object, kWatchKey, new Watched{this, object}, &finalized);
        }
    }

    void open() {
        WindowDescription frame;
        frame.title = "backend";
        window_ = platform_->create_window(frame);
        WebViewDescription description;
        description.url = "page://test/";
        description.data_context = platform_->ephemeral_data_context();
        description.schemes["page"] = [this](SchemeRequest request, SchemeResponder responder) {
            serve_page(request, responder);
        };
        if (const auto& probe = GetParam().probe) {
            description.schemes["probe"] = [this, probe](SchemeRequest request,
                                                         SchemeResponder responder) {
                probe(*this, std::move(request), std::move(responder));
            };
        } else {
            description.schemes["probe"] = nullptr;
        }
        description.on_page_load = [this](const PageLoadEvent& load) {
            if (load.stage == PageLoadEvent::Stage::finished && webview_) {
                webview_->evaluate_script(kProbe);
            }
        };
        webview_ = platform_->create_webview(*window_, std::move(description));
    }

    void serve_page(const SchemeRequest& request, const SchemeResponder& responder) {
        if (!request.uri.starts_with(kReport)) {
            auto page = answer(200, kPage);
            page.headers.append("Content-Type", "text/html");
            responder.respond(std::move(page));
            return;
        }
        g_autofree char* text =
            g_uri_unescape_string(request.uri.c_str() + std::strlen(kReport), nullptr);
        seen_ = text == nullptr ? "(undecodable)" : text;
        responder.respond(answer(204, ""));
        loop().quit(0);
    }

    std::unique_ptr<DesktopPlatform> platform_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<WebView> webview_;
    std::vector<std::jthread> workers_;
    std::map<GObject*, std::string> live_;
    bool break_next_body_ = false;
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

TEST_P(DesktopBackend, EveryEngineObjectOfTheRequestGoesWithIt) {
    EXPECT_EQ(run(), 0) << "the page did not report within " << kLimitSeconds << " s";
    EXPECT_EQ(seen_, GetParam().seen);
}

std::string body_size(const SchemeRequest& request) {
    const auto& body = request.body.read();
    return body ? std::to_string(body->size()) : body.error();
}

const Row kRows[] = {
    // The backend's 404 carries no grant for the page's origin: the fetch fails.
    {"NoHandler", nullptr, "failed"},
    {"AnsweredOnTheMainThread",
     [](DesktopBackend&, SchemeRequest request, SchemeResponder responder) {
         responder.respond(answer(200, body_size(request)));
     },
     "200 3"},
    {"AnsweredFromAWorker",
     [](DesktopBackend& test, SchemeRequest, SchemeResponder responder) {
         test.on_worker([responder] { responder.respond(answer(200, "from a worker")); });
     },
     "200 from a worker"},
    {"AnsweredTwice",
     [](DesktopBackend&, SchemeRequest, SchemeResponder responder) {
         responder.respond(answer(200, "first"));
         responder.respond(answer(200, "second"));
     },
     "200 first"},
    {"ViewGoneBeforeTheAnswer",
     [](DesktopBackend& test, SchemeRequest, SchemeResponder responder) {
         test.loop().post([&test, responder] {
             test.close_view();
             responder.respond(answer(200, "late"));
             test.loop().quit(0);
         });
     },
     std::nullopt},
    // A read that fails is no short body.
    {"BodyReadFails",
     [](DesktopBackend& test, SchemeRequest request, SchemeResponder responder) {
         test.break_next_body();
         const auto& body = request.body.read();
         responder.respond(body ? answer(200, std::to_string(body->size()))
                                : answer(500, "unread"));
     },
     "500 unread"},
};

INSTANTIATE_TEST_SUITE_P(SchemeRequests, DesktopBackend, ::testing::ValuesIn(kRows),
                         [](const auto& row) { return row.param.name; });

// A small icon of two colours, so that a logo of other pixels or another size shows.
WindowIconPixels carried_icon() {
    WindowIconPixels icon{4, 2, {}};
    for (std::uint32_t pixel = 0; pixel < icon.width * icon.height; ++pixel) {
        const std::uint8_t shade = pixel % 2 == 0 ? 0x20 : 0xe0;
        icon.rgba.insert(icon.rgba.end(), {shade, 0x80, static_cast<std::uint8_t>(~shade), 0xff});
    }
    return icon;
}

GtkAboutDialog* shown_about_dialog() {
    GtkAboutDialog* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item != nullptr; item = item->next) {
        if (GTK_IS_ABOUT_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
            found = GTK_ABOUT_DIALOG(item->data);
        }
    }
    g_list_free(toplevels);
    return found;
}

// The about panel as the menu's About item opens it, for a platform of `application_id`.
struct AboutLogo {
    std::optional<std::string> icon_name;
    std::optional<WindowIconPixels> pixels;
};

// With `icons`, a search folder more for the display's icon theme.
AboutLogo about_logo(const std::string& application_id,
                     const std::optional<std::filesystem::path>& icons = std::nullopt) {
    DesktopPlatform platform(DesktopPlatformOptions{.application_id = application_id});
    if (icons) {
        gtk_icon_theme_append_search_path(gtk_icon_theme_get_default(), icons->c_str());
    }
    platform.install_application_menu({}, AboutInfo{"Backend", "1.0", carried_icon()});
    platform.show_about();
    auto* dialog = shown_about_dialog();
    if (dialog == nullptr) {
        ADD_FAILURE() << "no about panel shows";
        return {};
    }
    AboutLogo logo;
    if (const char* name = gtk_about_dialog_get_logo_icon_name(dialog)) {
        logo.icon_name = name;
    }
    if (auto* pixbuf = gtk_about_dialog_get_logo(dialog)) {
        const auto width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(pixbuf));
        const auto height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(pixbuf));
        const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
        const auto* bytes = gdk_pixbuf_read_pixels(pixbuf);
        WindowIconPixels pixels{width, height, {}};
        for (std::uint32_t row = 0; row < height && gdk_pixbuf_get_has_alpha(pixbuf); ++row) {
            pixels.rgba.insert(pixels.rgba.end(), bytes + row * stride,
                               bytes + row * stride + std::size_t{width} * 4);
        }
        logo.pixels = std::move(pixels);
    }
    gtk_widget_destroy(GTK_WIDGET(dialog));
    return logo;
}

bool same_pixels(const std::optional<WindowIconPixels>& seen, const WindowIconPixels& wanted) {
    return seen && seen->width == wanted.width && seen->height == wanted.height &&
           seen->rgba == wanted.rgba;
}

// Installed, the theme has an icon under the application's id; not installed, the panel shows
// the icon the program carries. Either way it never falls back to a missing image.
TEST(DesktopAboutPanel, ShowsTheThemeIconOfTheApplicationElseTheCarriedIcon) {
    const auto carried = about_logo("com.quillmere.backend-test.uninstalled");
    EXPECT_TRUE(same_pixels(carried.pixels, carried_icon())) << "not the carried icon";

    // Installed as scripts/install puts it, in the hicolor theme of a data folder.
    const auto icons = std::filesystem::path(::testing::TempDir()) /
                       ("backend-test-icons-" + std::to_string(getpid()));
    const auto apps = icons / "hicolor" / "32x32" / "apps";
    std::filesystem::create_directories(apps);
    const std::string installed_id = "com.quillmere.backend-test.installed";
    std::filesystem::copy_file(ICONS_DIR "/32x32.png", apps / (installed_id + ".png"),
                               std::filesystem::copy_options::overwrite_existing);
    const auto installed = about_logo(installed_id, icons);
    EXPECT_EQ(installed.icon_name, installed_id);
    velto::e2e::remove_test_folder(icons);
}

// The first widget at or below `widget` that `wanted` picks.
GtkWidget* find_widget(GtkWidget* widget, const std::function<bool(GtkWidget*)>& wanted) {
    if (wanted(widget)) {
        return widget;
    }
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child != nullptr && found == nullptr; child = child->next) {
            found = find_widget(GTK_WIDGET(child->data), wanted);
        }
        g_list_free(children);
    }
    return found;
}

GtkWidget* gtk_window_of(const Window& window) {
    const auto* desktop_window = dynamic_cast<const DesktopWindow*>(&window);
    return desktop_window == nullptr ? nullptr : GTK_WIDGET(desktop_window->gtk_window());
}

std::vector<std::string> menu_titles(const Window& window) {
    auto* bar = find_widget(gtk_window_of(window), [](GtkWidget* w) { return GTK_IS_MENU_BAR(w); });
    std::vector<std::string> titles;
    if (bar == nullptr) {
        return titles;
    }
    GList* items = gtk_container_get_children(GTK_CONTAINER(bar));
    for (GList* item = items; item != nullptr; item = item->next) {
        titles.emplace_back(gtk_menu_item_get_label(GTK_MENU_ITEM(item->data)));
    }
    g_list_free(items);
    return titles;
}

// A menu with nothing to show on this desktop opens empty; its title is left out instead.
TEST(DesktopMenuBar, LeavesOutMenusWithNoItemsToShow) {
    DesktopPlatform platform(
        DesktopPlatformOptions{.application_id = "com.quillmere.backend-test"});
    const auto action = [](MenuAction what, std::string label) {
        return MenuItem{MenuItem::Kind::action, what, std::move(label), {}};
    };
    const MenuBar menu{{
        {"App", "app", {action(MenuAction::about, "About"), MenuItem::separator()}},
        {"Only unsupported",
         "unsupported",
         {action(MenuAction::services, "Services"), MenuItem::separator(),
          action(MenuAction::hide, "Hide")}},
        {"Window", "window", {action(MenuAction::minimize, "Minimize")}},
        {"Help", "help", {}},
    }};
    platform.install_application_menu(menu, AboutInfo{"Backend", "1.0", std::nullopt});
    WindowDescription frame;
    frame.title = "menu";
    const auto window = platform.create_window(frame);
    EXPECT_EQ(menu_titles(*window), (std::vector<std::string>{"App", "Window"}));
}

// A frame's own print(), which the program's scripts never replace, reaches no print dialog:
// the backend ends the request before the engine's default one, which the test's own handler,
// run only when the backend's let it through, stands in for. The engine defers a print() called
// while the document loads; this one comes after.
constexpr const char* kPrintingPage =
    "<!doctype html><iframe srcdoc=\"<script>onload = () => setTimeout(() => { print(); "
    "fetch('page://test/report?printed') })</script>\"></iframe>";

TEST(DesktopPrint, NoFrameReachesThePrintDialog) {
    DesktopPlatform platform(
        DesktopPlatformOptions{.application_id = "com.quillmere.backend-test"});
    std::unique_ptr<Window> window;
    std::unique_ptr<WebView> webview;
    bool reported = false;
    int dialogs = 0;
    const auto open = [&] {
        WindowDescription frame;
        frame.title = "print";
        window = platform.create_window(frame);
        WebViewDescription description;
        description.url = "page://test/";
        description.data_context = platform.ephemeral_data_context();
        description.schemes["page"] = [&](SchemeRequest request, SchemeResponder responder) {
            reported = reported || request.uri.starts_with(kReport);
            auto page = answer(200, reported ? "" : kPrintingPage);
            page.headers.append("Content-Type", "text/html");
            responder.respond(std::move(page));
            if (reported) {
                platform.loop().quit(0);
            }
        };
        webview = platform.create_webview(*window, std::move(description));
        auto* view = find_widget(gtk_window_of(*window), [](GtkWidget* widget) {
            return std::string_view(G_OBJECT_TYPE_NAME(widget)) == "WebKitWebView";
        });
        ASSERT_NE(view, nullptr);
        const auto count_dialog = +[](GtkWidget*, GObject*, gpointer count) -> gboolean {
            ++*static_cast<int*>(count);
            return TRUE;
        };
        g_signal_connect(view, "print", G_CALLBACK(count_dialog), &dialogs);
    };
    const guint limit = g_timeout_add_seconds(
        kLimitSeconds,
        [](gpointer loop) -> gboolean {
            static_cast<EventLoop*>(loop)->quit(1);
            return G_SOURCE_REMOVE;
        },
        &platform.loop());
    const int status = platform.loop().run([&](const PlatformEvent& event) {
        if (std::holds_alternative<LoopReady>(event)) {
            open();
        }
    });
    if (status != 1) {
        g_source_remove(limit);
    }
    EXPECT_TRUE(reported) << "the frame did not report within " << kLimitSeconds << " s";
    EXPECT_EQ(dialogs, 0) << "a print dialog would have shown";
    webview.reset();
    window.reset();
}
}  // namespace
}  // namespace velto::platform::gtk
