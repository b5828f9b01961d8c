// What the process does before and after `main`: the guarantees every later step relies on.
#pragma once

#include <functional>

namespace quillmere {

// Reopens closed standard streams on /dev/null and ignores SIGPIPE.
// Aborts when a stream cannot be reopened: nothing can be reported then.
void prepare_process();

// Runs `body` after prepare_process() and turns a fatal error escaping it into the failure
// report and status 101. Standard output is flushed before the status is returned.
int start_program(const std::function<void()>& body);

}  // namespace quillmere
