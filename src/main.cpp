// The executable's entry: the process start, then main's steps with the built-in context on
// the desktop platform. Arguments are accepted and ignored.
#include "context/build_application_context.hpp"
#include "entry/process_start.hpp"
#include "entry/program.hpp"
#include "entry/run_on_desktop.hpp"

int main(int, char**) {
    return quillmere::start_program([] {
        quillmere::program_main([] { return quillmere::build_application_context(); },
                                quillmere::run_on_desktop);
    });
}
