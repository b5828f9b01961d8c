# The service's addresses: the one place in the build that names them.
set(QUILLMERE_SERVICE_DOMAIN "quillmere.com" CACHE STRING "The service's domain")
set(QUILLMERE_PRODUCTION_URL "https://app.quillmere.com/" CACHE STRING
    "Production web address the main window loads")
set(QUILLMERE_DEVELOPMENT_URL "https://dev.quillmere.com:3000/" CACHE STRING
    "Development web address (https, port 3000)")
set(QUILLMERE_UPDATER_PUBKEY_FILE "${CMAKE_SOURCE_DIR}/keys/updater.pub" CACHE FILEPATH
    "Public minisign key update archives are verified with")
set(QUILLMERE_UPDATER_ROOT_CERTIFICATES_DIR "/usr/share/ca-certificates/mozilla" CACHE PATH
    "Root certificate authorities (PEM *.crt files) update requests trust; nothing else is trusted")
set(QUILLMERE_DIST_DIR "${CMAKE_SOURCE_DIR}/dist" CACHE PATH
    "The web client's built files carried in the asset table")

# The grants trust every sub-domain of the service's domain, so a production host outside it
# would leave the main window's own pages without their commands.
if(NOT QUILLMERE_PRODUCTION_URL MATCHES "^https://([^/:@]+)/")
    message(FATAL_ERROR "QUILLMERE_PRODUCTION_URL must be https://<host>/, got ${QUILLMERE_PRODUCTION_URL}")
endif()
string(TOLOWER "${CMAKE_MATCH_1}" _quillmere_host)
string(TOLOWER "${QUILLMERE_SERVICE_DOMAIN}" _quillmere_domain)
string(LENGTH "${_quillmere_host}" _host_length)
string(LENGTH ".${_quillmere_domain}" _suffix_length)
if(_host_length LESS_EQUAL _suffix_length)
    message(FATAL_ERROR "production host ${_quillmere_host} is not a sub-domain of ${_quillmere_domain}")
endif()
math(EXPR _suffix_start "${_host_length} - ${_suffix_length}")
string(SUBSTRING "${_quillmere_host}" ${_suffix_start} -1 _host_suffix)
if(NOT _host_suffix STREQUAL ".${_quillmere_domain}")
    message(FATAL_ERROR "production host ${_quillmere_host} is not a sub-domain of ${_quillmere_domain}")
endif()

if(NOT QUILLMERE_DEVELOPMENT_URL MATCHES "^https://([^/:@]+):3000/$")
    message(FATAL_ERROR "QUILLMERE_DEVELOPMENT_URL must be https://<host>:3000/")
endif()
set(QUILLMERE_DEVELOPMENT_HOST "${CMAKE_MATCH_1}")

execute_process(COMMAND base64 -w0 "${QUILLMERE_UPDATER_PUBKEY_FILE}"
    OUTPUT_VARIABLE QUILLMERE_UPDATER_PUBKEY RESULT_VARIABLE _pubkey_result)
if(NOT _pubkey_result EQUAL 0)
    message(FATAL_ERROR "cannot read the updater public key ${QUILLMERE_UPDATER_PUBKEY_FILE}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QUILLMERE_UPDATER_PUBKEY_FILE}")

configure_file(${CMAKE_SOURCE_DIR}/cmake/build_settings.hpp.in
    ${CMAKE_BINARY_DIR}/generated/quillmere/build_settings.hpp @ONLY)
add_library(quillmere_build_settings INTERFACE)
target_include_directories(quillmere_build_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)
