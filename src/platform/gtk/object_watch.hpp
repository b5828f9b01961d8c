// For tests of this backend: told of each engine object it makes or is handed (windows, web
// views and their content managers, scheme requests, body streams, answers), so that a test
// can check none outlives its use. Main thread only; unset in the program.
#pragma once

#include <functional>

typedef struct _GObject GObject;

namespace velto::platform::gtk {

using ObjectWatch = std::function<void(GObject*)>;

inline void tell(const ObjectWatch& watch, void* object) {
    if (watch) {
        watch(static_cast<GObject*>(object));
    }
}

}  // namespace velto::platform::gtk
