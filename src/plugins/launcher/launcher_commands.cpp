/*
 * Implements the launcher commands. Each reads its arguments from the invocation with
 * required_argument or optional_argument and a json_to_ converter, and returns JSON null on
 * success or an error text. Argument errors come back before any side effect. open then checks the
 * target for control characters and the scope before asking the platform launcher; the program
 * commands always refuse, and stdin_write and kill act on the ChildTable.
 */
#include "plugins/launcher/launcher_commands.hpp"

#include <cstdint>
#include <vector>

#include "plugins/launch_target.hpp"
#include "plugins/launcher/launch_application.hpp"
#include "shell/commands/command_arguments.hpp"

namespace velto {
namespace {

// For example, "CHROME" gives "Google Chrome", while "vim" fails as "unknown program vim"; a value
// that is not text fails with json_to_string's error.
std::expected<std::string, std::string> json_to_application(const nlohmann::json& value) {
    auto text = json_to_string(value);
    if (!text) {
        return text;
    }
    if (auto name = launch_application_name(*text)) {
        return *name;
    }
    return std::unexpected("unknown program " + *text);
}

// Only the sidecar field is read, and other fields are ignored; a missing or null field means
// false.
std::expected<bool, std::string> json_to_sidecar(const nlohmann::json& options) {
    if (!options.is_object()) {
        return std::unexpected("invalid type: " + std::string(options.type_name()) +
                               ", expected struct CommandOptions");
    }
    const auto sidecar = options.find("sidecar");
    if (sidecar == options.end() || sidecar->is_null()) {
        return false;
    }
    if (!sidecar->is_boolean()) {
        return std::unexpected("invalid type: " + std::string(sidecar->type_name()) +
                               ", expected a boolean");
    }
    return sidecar->get<bool>();
}

// Text as its UTF-8 bytes, or an array of byte values.
std::expected<std::vector<std::uint8_t>, std::string> json_to_buffer(const nlohmann::json& value) {
    // Text is copied byte for byte, so "hi" gives {104, 105}.
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        return std::vector<std::uint8_t>(text.begin(), text.end());
    }
    std::vector<std::uint8_t> bytes;
    if (!value.is_array()) {
        return std::unexpected("data did not match any variant of untagged enum Buffer");
    }
    // Every element must be an unsigned integer of at most 255; a negative number, 256 or a
    // fraction rejects the whole buffer, and an empty array gives an empty buffer.
    for (const auto& item : value) {
        if (!item.is_number_unsigned() || item.get<std::uint64_t>() > 255) {
            return std::unexpected("data did not match any variant of untagged enum Buffer");
        }
        bytes.push_back(static_cast<std::uint8_t>(item.get<std::uint64_t>()));
    }
    return bytes;
}

}  // namespace

LauncherOutcome launcher_open_command(const Invocation& invocation, const LauncherOpenScope& scope,
                                      platform::SystemLauncher& launcher) {
    // Both arguments are parsed before the control character check, so a bad type is reported
    // ahead of a refused target.
    auto path = required_argument(invocation, "path", json_to_string);
    if (!path) {
        return std::unexpected(path.error());
    }
    auto with = optional_argument(invocation, "with", json_to_application);
    if (!with) {
        return std::unexpected(with.error());
    }
    if (auto clean = check_launch_target("path", *path); !clean) {
        return std::unexpected(clean.error());
    }
    // A switched-off scope refuses every path, but only after the control character check.
    if (!scope.pattern) {
        return std::unexpected(std::string("the open command is switched off"));
    }
    // This is a search, not a full match: the default pattern anchors itself with ^, and a
    // configured text was wrapped in ^ and $ when the scope was read.
    if (!scope.pattern->search(*path)) {
        return std::unexpected(
            "Scoped command argument at position 0 was found, but failed regex validation " +
            scope.pattern->text());
    }
    // An absent "with" passes nullopt to the launcher.
    if (auto started = launcher.open(*path, *with); !started) {
        return std::unexpected("Scoped shell IO error: " + started.error());
    }
    // nullptr builds the JSON null that serves as the success answer.
    return nullptr;
}

LauncherOutcome launcher_program_command(const Invocation& invocation) {
    auto program = required_argument(invocation, "program", json_to_string);
    if (!program) {
        return std::unexpected(program.error());
    }
    // options may be absent; the outer optional is then empty, and value_or(false) treats that as
    // no sidecar.
    auto sidecar = optional_argument(invocation, "options", json_to_sidecar);
    if (!sidecar) {
        return std::unexpected(sidecar.error());
    }
    if (sidecar->value_or(false)) {
        return std::unexpected(
            "sidecar not configured under `velto.conf.json > bundle > externalBin`: " + *program);
    }
    // The command scopes hold no program entry and the plug-in has no global scope.
    return std::unexpected("program not allowed on the configured shell scope: " + *program);
}

LauncherOutcome launcher_stdin_write_command(const Invocation& invocation, ChildTable& children) {
    auto pid = required_argument(invocation, "pid", json_to_u32);
    if (!pid) {
        return std::unexpected(pid.error());
    }
    auto buffer = required_argument(invocation, "buffer", json_to_buffer);
    if (!buffer) {
        return std::unexpected(buffer.error());
    }
    // An unknown pid writes nothing and still succeeds.
    if (auto written = children.write_stdin(*pid, *buffer); !written) {
        return std::unexpected(written.error());
    }
    return nullptr;
}

LauncherOutcome launcher_kill_command(const Invocation& invocation, ChildTable& children) {
    auto pid = required_argument(invocation, "pid", json_to_u32);
    if (!pid) {
        return std::unexpected(pid.error());
    }
    // Succeeds whether or not the pid is in the table.
    children.kill(*pid);
    return nullptr;
}

}  // namespace velto
