#include "plugins/updater/sodium_library.hpp"

#include <optional>

#include "support/loaded_library.hpp"

namespace velto {
namespace {

// The library's name for its ABI, which libsodium has kept since version 1.0.14.
constexpr const char* kSodiumSoname = "libsodium.so.23";

std::optional<SodiumLibrary> load_sodium() {
    void* library = open_library(kSodiumSoname);
    SodiumLibrary sodium{};
    decltype(&sodium_init) init = nullptr;
    const bool resolved =
        resolve_symbols(library, LibrarySymbol{"sodium_init", init},
                        LibrarySymbol{"crypto_sign_verify_detached", sodium.sign_verify_detached},
                        LibrarySymbol{"crypto_generichash", sodium.generichash});
    // Negative only when the library cannot work at all; 1 when it was initialised already.
    if (!resolved || init() < 0) {
        return std::nullopt;
    }
    return sodium;
}

}  // namespace

const SodiumLibrary* sodium_library() {
    return loaded_once<load_sodium>();
}

}  // namespace velto
