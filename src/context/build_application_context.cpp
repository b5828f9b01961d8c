#include "context/build_application_context.hpp"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "context/access/build_access_rules.hpp"
#include "context/assets/asset_table.hpp"
#include "context/assets/builtin_asset_table.hpp"
#include "context/unwrap_built_in.hpp"
#include "context/window_url.hpp"
#include "quillmere/build_settings.hpp"
#include "support/semver.hpp"
#include "support/url.hpp"

namespace quillmere {
namespace {

// An absolute-path reference resolved against a base: the base's scheme and authority, the
// new path, no query and no fragment.
velto::Url with_absolute_path(velto::Url base, std::string path) {
    base.path = std::move(path);
    base.query.reset();
    base.fragment.reset();
    return base;
}

}  // namespace

ApplicationContext build_application_context(const BuiltInTexts& texts) {
    // 1. The configuration's texts.
    ApplicationConfiguration configuration{
        .product_name = "Quillmere",
        .version = std::string(texts.version),
        .identifier = "com.quillmere.org",
        .schema = std::nullopt,
        .main_binary_name = std::nullopt,
        .app = {},
        .build = {},
        .packaging = {},
        .plugins = {},
    };

    // 2. The main window; its other settings are the defaults.
    const velto::Url production_url =
        unwrap_built_in(velto::parse_web_address(texts.production_url));
    WindowSettings main_window;
    main_window.label = "main";
    main_window.url = window_url_from_address(production_url);
    main_window.title = "Quillmere";
    main_window.width = 1600;
    main_window.height = 900;
    configuration.app.windows.push_back(std::move(main_window));

    // 3. Security at its defaults; the build settings.
    configuration.app.security = SecuritySettings{};
    configuration.build.development_url =
        unwrap_built_in(velto::parse_web_address(texts.development_url));
    configuration.build.frontend_dist = std::filesystem::path("../dist");

    // 4. Packaging: the icons, the platform defaults, then the rest as declared.
    configuration.packaging.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                     "icons/icon.icns", "icons/icon.ico"};
    configuration.packaging.rpm = default_rpm_packaging();
    configuration.packaging.macos = default_macos_packaging();
    configuration.packaging.ios = default_ios_packaging();
    configuration.packaging.targets = AllPackageTargets{};

    // 5. The updater's settings object, key by key.
    nlohmann::json updater = nlohmann::json::object();
    insert_json_field(updater, "active", true);
    insert_json_field(updater, "dialog", true);
    insert_json_field(
        updater, "endpoints",
        nlohmann::json::array(
            {with_absolute_path(production_url, "/update-metadata.json").serialize()}));
    insert_json_field(updater, "pubkey", std::string(build::kUpdaterPublicKey));
    nlohmann::json updater_windows = nlohmann::json::object();
    insert_json_field(updater_windows, "installMode", "passive");
    insert_json_field(updater, "windows", std::move(updater_windows));
    insert_plugin_settings(configuration.plugins, "updater", std::move(updater));

    // 6. The configuration is complete; the asset table stays in the program image.
    auto assets = std::make_unique<AssetTable>(builtin_asset_table());

    // 7. The package identity, its version parsed from a copy of the version text.
    PackageIdentity package_identity;
    package_identity.name = "Quillmere";
    {
        const std::string version_text(texts.version);
        package_identity.version = unwrap_built_in(velto::read_semantic_version(version_text));
    }
    package_identity.authors = "you";
    package_identity.description = "A Velto App";
    package_identity.program_name = "app";

    // 8 to 11. The permission catalogue, the command grants, command scope 1, the rules.
    AccessRules access_rules = build_access_rules();

    // 12. The record, in field order.
    return ApplicationContext{
        .configuration = std::move(configuration),
        .package_identity = std::move(package_identity),
        .application_icon = std::nullopt,
        .default_window_icon = default_window_icon(),
        .access_rules = std::move(access_rules),
        .assets = std::move(assets),
        .plugin_global_scripts = std::nullopt,
    };
}

ApplicationContext build_application_context() {
    return build_application_context(default_built_in_texts());
}

}  // namespace quillmere
