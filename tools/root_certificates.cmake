# Writes the root authorities update requests trust as one PEM text in a C++ source:
#   cmake -DCERTIFICATE_DIR=<dir> -DOUTPUT=<file.cpp> -P root_certificates.cmake
# Every *.crt and *.pem file of the directory, in name order.
file(GLOB certificates "${CERTIFICATE_DIR}/*.crt" "${CERTIFICATE_DIR}/*.pem")
list(SORT certificates)
list(LENGTH certificates count)
if(count EQUAL 0)
    message(FATAL_ERROR "no root certificates in ${CERTIFICATE_DIR}")
endif()
set(pem "")
foreach(certificate IN LISTS certificates)
    file(READ "${certificate}" text)
    if(NOT text MATCHES "-----BEGIN CERTIFICATE-----")
        message(FATAL_ERROR "${certificate} holds no PEM certificate")
    endif()
    string(APPEND pem "${text}\n")
endforeach()
file(WRITE "${OUTPUT}.new"
"// Generated from ${CERTIFICATE_DIR} (${count} certificates); do not edit.
#include \"plugins/updater/root_certificates.hpp\"

namespace velto {

std::string_view updater_root_certificates() {
    static constexpr char kPem[] = R\"pem(${pem})pem\";
    return {kPem, sizeof kPem - 1};
}

}  // namespace velto
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
