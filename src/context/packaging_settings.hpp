// Settings for the packaging step that turns the program into an application bundle.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quillmere {

// Empty marker meaning every package target; its defaulted equality lets PackageTargets, and so
// PackagingSettings, compare with ==.
struct AllPackageTargets {
    bool operator==(const AllPackageTargets&) const = default;
};

using PackageTargets = std::variant<AllPackageTargets, std::vector<std::string>>;

// default_rpm_packaging returns exactly these member defaults: release "1", epoch 0 and no
// dependencies.
struct RpmPackaging {
    std::string release = "1";
    std::uint32_t epoch = 0;
    std::vector<std::string> depends;
    bool operator==(const RpmPackaging&) const = default;
};

// default_macos_packaging returns this as constructed: minimum system version "10.13", no
// frameworks, and no signing identity or entitlements file.
struct MacosPackaging {
    std::string minimum_system_version = "10.13";
    std::vector<std::string> frameworks;
    std::optional<std::string> signing_identity;
    std::optional<std::filesystem::path> entitlements;
    bool operator==(const MacosPackaging&) const = default;
};

struct IosPackaging {
    std::string minimum_system_version = "14.0";
    std::optional<std::string> development_team;
    bool operator==(const IosPackaging&) const = default;
};

struct AndroidPackaging {
    std::uint32_t min_sdk_version = 24;
    bool operator==(const AndroidPackaging&) const = default;
};

// Default-constructed, packaging is active for all targets and makes no updater artifacts; each
// platform block starts at its own struct's defaults.
struct PackagingSettings {
    bool active = true;
    bool create_updater_artifacts = false;
    bool use_local_tools_dir = false;
    bool include_debug_symbols = false;
    PackageTargets targets = AllPackageTargets{};
    std::vector<std::filesystem::path> icons;
    RpmPackaging rpm;
    MacosPackaging macos;
    IosPackaging ios;
    AndroidPackaging android;
    std::optional<std::string> publisher;
    std::optional<std::string> copyright;
    std::optional<std::string> category;
    std::optional<std::string> homepage;
    std::optional<std::string> short_description;
    std::optional<std::string> long_description;
    std::vector<std::filesystem::path> resources;
    std::vector<std::filesystem::path> external_binaries;

    // Member-wise comparison, so the targets variant, the platform blocks and every optional all
    // take part.
    bool operator==(const PackagingSettings&) const = default;
};

// The shell's packaging defaults for each platform.
RpmPackaging default_rpm_packaging();
MacosPackaging default_macos_packaging();
IosPackaging default_ios_packaging();

}  // namespace quillmere
