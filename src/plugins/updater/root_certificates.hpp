// The root authorities update requests trust, built into the program.
#pragma once

#include <string_view>

namespace velto {

// PEM certificates, generated at build time from the configured certificate directory.
std::string_view updater_root_certificates();

}  // namespace velto
