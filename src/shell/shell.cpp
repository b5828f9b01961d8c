#include "shell/shell.hpp"

#include <array>
#include <cstdlib>
#include <exception>

#include "shell/builtin_plugins/builtin_plugins.hpp"
#include "shell/loop/launch_environment.hpp"
#include "shell/menu/default_menu.hpp"
#include "shell/state/parked_channel_data.hpp"
#include "support/fatal_error.hpp"

namespace velto {

namespace {

constexpr const char* kOffMainThread = "On macOS, `EventLoop` must be created on the main thread!";

ShellError plugin_failure(std::string_view name, std::string_view text) {
    return ShellError{"failed to initialize plugin `" + std::string(name) +
                      "`: " + std::string(text)};
}

}  // namespace

Shell::Shell(ShellBuilder builder, ShellInputs inputs, platform::Platform& platform)
    : platform_(platform),
      inputs_(std::move(inputs)),
      key_(std::move(builder.key)),
      ipc_client_script_(std::move(builder.ipc_client_script)),
      bridge_(std::move(builder.bridge)),
      requested_menu_(std::move(builder.menu)),
      default_menu_(builder.default_menu) {
    auto plugins = plugins_.lock();
    for (auto& plugin : builder.plugins) {
        plugins->push_back(RegisteredPlugin{std::move(plugin), false});
    }
}

Shell::~Shell() {
    // Tasks still running hold the handle: they finish, and queued ones are dropped, before any
    // part they reach goes. A spawn from now on, a running task's own too, is refused by the
    // stopped runtime, never made here: one without threads stands in if no task ever ran.
    std::call_once(runtime_once_, [this] { runtime_ = std::make_unique<AsyncRuntime>(0); });
    runtime_->stop();
}

std::expected<void, ShellError> Shell::start() {
    if (!requested_menu_ && default_menu_) {
        requested_menu_ = default_application_menu(inputs_.product_name);
    }
    if (!platform::is_process_main_thread()) {
        throw FatalError(kOffMainThread);
    }
    main_thread_ = std::this_thread::get_id();

    if (requested_menu_) {
        try {
            platform_.install_application_menu(
                *requested_menu_, platform::AboutInfo{inputs_.product_name, inputs_.version});
        } catch (const std::exception& error) {
            return std::unexpected(
                ShellError{std::string("failed to install the menu: ") + error.what()});
        }
        auto menus = menus_.lock();
        for (const auto& submenu : requested_menu_->submenus) {
            menus->menus.emplace(submenu.id, submenu);
        }
        menus->application_menu = requested_menu_;
    }

    const std::array builtins{init_path_plugin(bridge_),   init_event_plugin(bridge_),
                              init_window_plugin(bridge_), init_webview_plugin(bridge_),
                              init_app_plugin(),           init_resources_plugin(),
                              init_image_plugin(),         init_menu_plugin()};
    for (const auto& plugin : builtins) {
        if (auto added = add_builtin_plugin(plugin); !added) {
            return added;
        }
    }
    put_initial_state();
    if (auto added = add_builtin_plugin(init_channel_plugin()); !added) {
        return added;
    }
    return initialize_plugins();
}

std::expected<void, ShellError> Shell::add_builtin_plugin(PluginInstance plugin) {
    RegisteredPlugin entry{std::move(plugin), false};
    if (auto initialized = initialize_plugin(entry); !initialized) {
        return initialized;
    }
    plugins_.lock()->push_back(std::move(entry));
    return {};
}

std::expected<void, ShellError> Shell::initialize_plugin(RegisteredPlugin& entry) {
    if (entry.set_up) {
        return {};
    }
    entry.set_up = true;
    if (!entry.plugin.setup) {
        return {};
    }
    const auto found = inputs_.plugin_settings.find(entry.plugin.name);
    const nlohmann::json settings =
        found == inputs_.plugin_settings.end() ? nlohmann::json() : found->second;
    try {
        if (auto done = entry.plugin.setup(settings, handle()); !done) {
            return std::unexpected(plugin_failure(entry.plugin.name, done.error()));
        }
    } catch (const FatalError&) {
        throw;
    } catch (const std::exception& error) {
        return std::unexpected(plugin_failure(entry.plugin.name, error.what()));
    }
    return {};
}

std::expected<void, ShellError> Shell::initialize_plugins() {
    auto plugins = plugins_.lock();
    for (auto& entry : *plugins) {
        if (auto initialized = initialize_plugin(entry); !initialized) {
            return initialized;
        }
    }
    return {};
}

void Shell::put_initial_state() {
    state_.put(std::make_shared<LaunchEnvironment>(capture_environment()));
    state_.put(std::make_shared<ParkedChannelData>());
}

bool Shell::is_main_thread() const {
    return std::this_thread::get_id() == main_thread_;
}

bool Shell::post(platform::Task task) {
    return platform_.loop().post(std::move(task));
}

AsyncRuntime& Shell::runtime() {
    std::call_once(runtime_once_, [this] {
        const char* configured = std::getenv("VELTO_WORKER_THREADS");
        const auto count = count_worker_threads(
            configured ? std::optional<std::string_view>(configured) : std::nullopt,
            std::thread::hardware_concurrency());
        runtime_ = std::make_unique<AsyncRuntime>(count);
    });
    return *runtime_;
}

}  // namespace velto
