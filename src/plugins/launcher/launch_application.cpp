/*
 * Maps the application a caller names to the name the launcher is given, using a fixed table
 * matched without regard to ASCII letter case. The first matching entry wins, and an unknown name
 * gives nullopt.
 */
#include "plugins/launcher/launch_application.hpp"

#include <algorithm>
#include <cctype>

namespace velto {
namespace {

struct Application {
    // Must be lower case, because only the caller's text is lowered before comparing.
    std::string_view accepted;  // lower case
    std::string_view name;
};

constexpr Application kApplications[] = {
    {"open", "open"},
    {"start", "start"},
    {"xdg-open", "xdg-open"},
    {"gio", "gio"},
    {"gnome-open", "gnome-open"},
    {"kde-open", "kde-open"},
    {"wslview", "wslview"},
    {"firefox", "Firefox"},
    {"chrome", "Google Chrome"},
    {"google chrome", "Google Chrome"},
    {"chromium", "Chromium"},
    {"safari", "Safari"},
};

// ranges::equal fails on unequal lengths, so "chrom" does not match "chrome"; "Google Chrome"
// lowers to "google chrome" and matches.
bool same_ignoring_case(std::string_view text, std::string_view lower) {
    return std::ranges::equal(text, lower, [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

}  // namespace

std::optional<std::string> launch_application_name(std::string_view accepted) {
    for (const Application& application : kApplications) {
        if (same_ignoring_case(accepted, application.accepted)) {
            return std::string(application.name);
        }
    }
    return std::nullopt;
}

}  // namespace velto
