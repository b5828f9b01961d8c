// Polling for what another process does: the only way to see a file or a log grow.
#pragma once

#include <chrono>
#include <functional>

namespace velto::e2e {

// Checks `done` every 50 ms until it holds or `limit` has passed; whether it held.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit);

}  // namespace velto::e2e
