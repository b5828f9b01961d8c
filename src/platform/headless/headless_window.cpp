#include "platform/headless/headless_window.hpp"

namespace velto::platform::headless {

void HeadlessWindow::destroy() {
    if (record_->destroyed) {
        return;
    }
    record_->destroyed = true;
    record_->visible = false;
    // Reported through the loop, never from inside this call.
    loop_.post_event(WindowDestroyed{record_->id});
}

}  // namespace velto::platform::headless
