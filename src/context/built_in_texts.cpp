/*
 * Gives the program's built-in texts: the build settings' two addresses and a fixed version.
 */
#include "context/built_in_texts.hpp"

#include "quillmere/build_settings.hpp"

namespace quillmere {

BuiltInTexts default_built_in_texts() {
    return {build::kProductionUrl, build::kDevelopmentUrl, "3.1.54"};
}

}  // namespace quillmere
