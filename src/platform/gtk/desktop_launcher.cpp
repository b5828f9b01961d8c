#include "platform/gtk/desktop_launcher.hpp"

#include <cerrno>
#include <cstring>
#include <set>

#include "platform/gtk/detached_start.hpp"
#include "support/control_characters.hpp"

namespace velto::platform::gtk {
namespace {

struct NamedApplication {
    std::string_view name;  // as the launcher is asked for it
    std::string_view program;
    std::string_view leading_argument;  // before the target; empty for none
};

// Programs by absolute path: a name from a page never reaches a search path.
constexpr NamedApplication kNamedApplications[] = {
    {"open", kDefaultOpener, ""},          {"xdg-open", kDefaultOpener, ""},
    {"gio", "/usr/bin/gio", "open"},       {"gnome-open", "/usr/bin/gnome-open", ""},
    {"kde-open", "/usr/bin/kde-open", ""}, {"wslview", "/usr/bin/wslview", ""},
    {"Firefox", "/usr/bin/firefox", ""},   {"Google Chrome", "/usr/bin/google-chrome", ""},
    {"Chromium", "/usr/bin/chromium", ""},
};

std::string system_error_text(int error) {
    return std::strerror(error);
}

std::expected<void, std::string> start(const std::optional<std::vector<std::string>>& arguments) {
    // A name without a program here fails as a missing program does.
    if (!arguments) {
        return std::unexpected(system_error_text(ENOENT));
    }
    // The plug-ins refuse such targets first; here none reaches a program that would read
    // less of it (a NUL ends the C string) or more (xdg-open takes a line feed as an end).
    for (const std::string& argument : *arguments) {
        if (first_control_character(argument)) {
            return std::unexpected(system_error_text(EINVAL));
        }
    }
    if (auto started = start_detached(*arguments); !started) {
        return std::unexpected(system_error_text(started.error()));
    }
    return {};
}

}  // namespace

std::optional<std::vector<std::string>> launch_arguments(
    const std::string& target, const std::optional<std::string>& application) {
    if (!application) {
        return std::vector<std::string>{std::string(kDefaultOpener), target};
    }
    for (const NamedApplication& named : kNamedApplications) {
        if (named.name != *application) {
            continue;
        }
        std::vector<std::string> arguments{std::string(named.program)};
        if (!named.leading_argument.empty()) {
            arguments.emplace_back(named.leading_argument);
        }
        arguments.push_back(target);
        return arguments;
    }
    return std::nullopt;
}

std::expected<void, std::string> DesktopLauncher::open(
    const std::string& target, const std::optional<std::string>& application) {
    // The programs would read such a target as one of their options.
    if (target.starts_with('-')) {
        return std::unexpected(system_error_text(EINVAL));
    }
    return start(launch_arguments(target, application));
}

std::expected<void, std::string> DesktopLauncher::reveal(
    const std::vector<std::filesystem::path>& items) {
    std::set<std::filesystem::path> folders;
    for (const auto& item : items) {
        folders.insert(item.parent_path());
    }
    for (const auto& folder : folders) {
        // Canonical paths are absolute, so none begins with "-".
        if (auto started = start(launch_arguments(folder.string(), std::nullopt)); !started) {
            return started;
        }
    }
    return {};
}

}  // namespace velto::platform::gtk
