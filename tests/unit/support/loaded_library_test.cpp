/*
 * Tests the dynamic-loading helpers against the system math library. resolve_symbols fills each
 * named function pointer and returns true only when every name is found. A missing name makes it
 * fail, and a null library resolves nothing. loaded_once calls its loader a single time and keeps
 * the result, even a failed one.
 */
#include "support/loaded_library.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

using velto::LibrarySymbol;

TEST(LoadedLibrary, EveryNamedEntryPointIsTakenAndCallable) {
    void* library = velto::open_library("libm.so.6");
    ASSERT_NE(library, nullptr);
    double (*cosine)(double) = nullptr;
    double (*square_root)(double) = nullptr;
    EXPECT_TRUE(velto::resolve_symbols(library, LibrarySymbol{"cos", cosine},
                                       LibrarySymbol{"sqrt", square_root}));
    EXPECT_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(square_root(9.0), 3.0);
}

TEST(LoadedLibrary, OneMissingNameFailsTheWholeLoad) {
    void* library = velto::open_library("libm.so.6");
    ASSERT_NE(library, nullptr);
    double (*cosine)(double) = nullptr;
    double (*missing)(double) = nullptr;
    double (*square_root)(double) = nullptr;
    EXPECT_FALSE(velto::resolve_symbols(library, LibrarySymbol{"cos", cosine},
                                        LibrarySymbol{"no_such_entry_point", missing},
                                        LibrarySymbol{"sqrt", square_root}));
    // After the failed resolve, the missing entry's pointer is still null; the other two pointers
    // are not checked.
    EXPECT_EQ(missing, nullptr);
}

TEST(LoadedLibrary, ALibraryThatIsNotThereIsNullAndResolvesNothing) {
    void* library = velto::open_library("libquillmere-absent.so.1");
    EXPECT_EQ(library, nullptr);
    double (*cosine)(double) = nullptr;
    EXPECT_FALSE(velto::resolve_symbols(library, LibrarySymbol{"cos", cosine}));
}

// Counts calls to failing_load, so after two loaded_once lookups the test expects exactly 1.
int failed_loads = 0;

std::optional<int> failing_load() {
    ++failed_loads;
    return std::nullopt;
}

TEST(LoadedLibrary, AFailedLoadIsTriedOnceAndStaysNull) {
    EXPECT_EQ(velto::loaded_once<failing_load>(), nullptr);
    EXPECT_EQ(velto::loaded_once<failing_load>(), nullptr);
    EXPECT_EQ(failed_loads, 1);
}

}  // namespace
