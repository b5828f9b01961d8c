// The desktop backend in this process, on an X server of its own: whichever way a scheme request
// goes, every engine object the backend made or was handed for it is gone when the test ends.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/gtk/desktop_platform.hpp"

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

}  // namespace
}  // namespace velto::platform::gtk
