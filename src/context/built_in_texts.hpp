// The built-in texts that are parsed while the context is built. A test can pass texts of its
// own to see a failed parse end the build.
#pragma once

#include <string_view>

namespace quillmere {

struct BuiltInTexts {
    std::string_view production_url;   // the main window's address, base of the update feed
    std::string_view development_url;  // https, port 3000
    std::string_view version;          // the product's semantic version
};

// The program's own texts, from the build settings.
BuiltInTexts default_built_in_texts();

}  // namespace quillmere
