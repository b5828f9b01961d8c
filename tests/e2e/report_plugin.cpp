/*
 * Builds the access rules and the "e2e" plug-in that end-to-end pages use to report back to the
 * test. The rules start from the built-in service-site grants and command scopes, then give the
 * program's own pages, in the windows whose labels match, the report command plus the extra
 * commands. The plug-in's handler takes only "report" and writes the page's results to a file
 * named after the phase.
 */
#include "report_plugin.hpp"

#include "context/access/build_access_rules.hpp"
#include "context/access/built_in_permissions.hpp"
#include "shell/builder/plugin_builder.hpp"
#include "support/glob.hpp"
#include "test_files.hpp"

namespace velto::e2e {

quillmere::AccessRules rules_with_report(std::string_view windows,
                                         const std::vector<std::string>& also) {
    quillmere::ResolvedAccess access;
    access.allowed_commands = quillmere::build_command_grants(quillmere::built_in_service_sites());
    access.command_scopes = quillmere::build_command_scopes();
    // One grant, for own pages in the matching windows, is shared by the report command and each
    // command in `also`.
    const quillmere::CommandGrant own_pages{
        .origin = quillmere::OwnPages{},
        .window_labels = {velto::parse_label_pattern(windows).value()}};
    quillmere::insert_command_grants(access.allowed_commands, "plugin:e2e|report", {own_pages});
    for (const auto& command : also) {
        quillmere::insert_command_grants(access.allowed_commands, command, {own_pages});
    }
    return quillmere::new_access_rules(quillmere::build_permission_catalogue(), std::move(access));
}

PluginInstance report_plugin(std::filesystem::path results,
                             std::optional<std::string> page_script) {
    auto builder = new_plugin_builder("e2e");
    if (page_script) {
        builder.page_script(std::move(*page_script));
    }
    builder.command_handler([results](Invocation& invocation) {
        if (invocation.command != "report") {
            return false;
        }
        // std::get throws when the invocation's body holds no JSON.
        const auto& body = std::get<nlohmann::json>(invocation.body);
        // A report without a phase goes to unnamed.json, and a phase reported twice writes to the
        // same path.
        const auto phase = body.value("phase", std::string("unnamed"));
        write_whole_file(results / (phase + ".json"), body["results"].dump());
        invocation.responder.ok(nullptr);
        return true;
    });
    return *finish_plugin(std::move(builder));
}

}  // namespace velto::e2e
