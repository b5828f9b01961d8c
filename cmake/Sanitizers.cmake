# Sanitizers for the whole build, as one -fsanitize list ("address,undefined"); empty for none.
# Any report ends the process, so a test that triggers one fails.
set(QUILLMERE_SANITIZE "" CACHE STRING "Sanitizers to build with, as a -fsanitize list")
if(QUILLMERE_SANITIZE)
    add_compile_options(-fsanitize=${QUILLMERE_SANITIZE} -fno-sanitize-recover=all
        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${QUILLMERE_SANITIZE})
    # g++ 12's flow analysis misreads the sanitizers' instrumentation as uninitialised reads
    # (std::variant and std::vector moves); the ci preset keeps the warning.
    add_compile_options(-Wno-maybe-uninitialized)
endif()
