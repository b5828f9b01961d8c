// Libraries that the program loads with their first use instead of linking them, so that
// nothing of them is mapped, relocated or initialised while no page needs them. A library is
// opened once and kept until the process ends: entry points taken from it stay valid.
#pragma once

#include <dlfcn.h>

#include <type_traits>

namespace velto {

// One entry point to take from a library into `slot`.
template <typename Function>
struct LibrarySymbol {
    const char* name;
    Function& slot;
};

// The library under its ABI name (its soname), or null when it cannot be loaded. Its
// symbols do not join the global scope, so they cannot stand in for anyone else's.
inline void* open_library(const char* soname) {
    return dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}

// Fills every slot; false when there is no library or it lacks any of the names.
template <typename... Functions>
bool resolve_symbols(void* library, LibrarySymbol<Functions>... symbols) {
    if (library == nullptr) {
        return false;
    }
    const auto resolve = [library](const char* name, auto& slot) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(library, name));
        return slot != nullptr;
    };
    return (resolve(symbols.name, symbols.slot) && ...);
}

// What `load` (returning an optional table of entry points) gave on the first call, kept for
// the process: null when it failed, then and on every later call. Concurrent first callers
// wait for the one load.
template <auto load>
auto* loaded_once() {
    static const auto kLoaded = load();
    return kLoaded ? &*kLoaded : nullptr;
}

}  // namespace velto
