/*
 * Calls done at least once, then sleeps 50 ms between calls until it holds or the limit passes;
 * true when it held.
 */
#include "wait_until.hpp"

#include <thread>

namespace velto::e2e {

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace velto::e2e
