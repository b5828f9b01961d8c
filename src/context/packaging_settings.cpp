/*
 * Each platform default is its struct as built from its member initialisers, such as RPM release
 * "1" and epoch 0.
 */
#include "context/packaging_settings.hpp"

namespace quillmere {

RpmPackaging default_rpm_packaging() {
    return RpmPackaging{};
}

MacosPackaging default_macos_packaging() {
    return MacosPackaging{};
}

IosPackaging default_ios_packaging() {
    return IosPackaging{};
}

}  // namespace quillmere
