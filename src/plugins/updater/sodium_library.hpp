// libsodium, loaded when the first update archive is verified: no page needs it before then.
#pragma once

#include <sodium.h>

namespace velto {

// The entry points the signature check calls.
struct SodiumLibrary {
    decltype(&crypto_sign_verify_detached) sign_verify_detached;
    decltype(&crypto_generichash) generichash;
};

// Loaded and initialised once, on the first call; later calls return the same. Null when the
// library cannot be loaded or initialised, then and on every later call.
const SodiumLibrary* sodium_library();

}  // namespace velto
