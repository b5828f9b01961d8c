// Content-security-policy hashes of the table's scripts.
#pragma once

#include <string_view>

namespace quillmere {

enum class ScriptHashKind { script, style };

// The text is "'sha256-" + standard base64 of the file's SHA-256 digest + "'".
struct ScriptHash {
    ScriptHashKind kind = ScriptHashKind::script;
    std::string_view text;

    bool operator==(const ScriptHash&) const = default;
};

}  // namespace quillmere
