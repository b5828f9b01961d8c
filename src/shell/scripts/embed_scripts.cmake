# Writes each page script into a C++ source file as a raw string constant, so the program
# carries its scripts without reading anything at run time.
# Called with -DOUTPUT=<file.cpp> -DSCRIPTS=<a.js;b.js;...>
set(delimiter "velto_js")
set(body "// Generated from src/shell/scripts/*.js; do not edit.\n")
string(APPEND body "#include \"shell/scripts/script_sources.hpp\"\n\nnamespace velto::script_source {\n")
foreach(script IN LISTS SCRIPTS)
    get_filename_component(name ${script} NAME_WE)
    file(READ ${script} text)
    string(FIND "${text}" ")${delimiter}\"" clash)
    if(NOT clash EQUAL -1)
        message(FATAL_ERROR "${script} holds the raw string delimiter")
    endif()
    string(APPEND body "\nextern const std::string_view ${name} = R\"${delimiter}(${text})${delimiter}\";\n")
endforeach()
string(APPEND body "\n}  // namespace velto::script_source\n")
file(WRITE ${OUTPUT}.tmp "${body}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
