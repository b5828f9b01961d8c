/*
 * Draws the launch's bridge key: 16 bytes from getentropy, encoded by encode_z85. If the source
 * fails, the program stops with the system's error text.
 */
#include "shell/bridge/bridge_key.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "support/fatal_error.hpp"
#include "support/z85.hpp"

namespace velto {

BridgeKey BridgeKey::draw() {
    std::array<std::uint8_t, 16> bytes{};
    if (getentropy(bytes.data(), bytes.size()) != 0) {
        throw FatalError(std::string("failed to draw the bridge key: ") + std::strerror(errno));
    }
    return BridgeKey(encode_z85(bytes));
}

}  // namespace velto
