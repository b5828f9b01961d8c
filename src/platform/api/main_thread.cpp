/*
 * Equal thread and process ids hold only on the process's first thread.
 */
#include <unistd.h>

#include "platform/api/event_loop.hpp"

namespace velto::platform {

bool is_process_main_thread() {
    return gettid() == getpid();
}

}  // namespace velto::platform
