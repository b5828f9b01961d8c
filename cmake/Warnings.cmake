# Warnings for the project's own targets; third-party headers come in as system headers.
add_library(quillmere_warnings INTERFACE)
target_compile_options(quillmere_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Wimplicit-fallthrough)
if(QUILLMERE_WERROR)
    target_compile_options(quillmere_warnings INTERFACE -Werror)
endif()
