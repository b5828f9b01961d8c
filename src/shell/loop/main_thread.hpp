// The main-thread rule: the thread that started the shell does every native operation; any
// other thread posts to the MainLoop, which runs what is posted in posting order.
#pragma once

#include <expected>
#include <thread>

#include "platform/api/platform.hpp"
#include "shell/shell_error.hpp"

namespace velto {

class MainThread {
  public:
    explicit MainThread(platform::Platform& platform) : platform_(platform) {}

    // The calling thread is the main thread from now on: once, at start, before anything posts.
    void claim() { id_ = std::this_thread::get_id(); }
    bool is_current() const { return std::this_thread::get_id() == id_; }

    // False once the loop has ended: the task is dropped unrun.
    bool post(platform::Task task) { return platform_.loop().post(std::move(task)); }

    // A change: at once on the main thread, posted from any other.
    std::expected<void, ShellError> run(platform::Task change) {
        if (is_current()) {
            change();
            return {};
        }
        if (!post(std::move(change))) {
            return std::unexpected(ShellError{kSendFailed});
        }
        return {};
    }

  private:
    platform::Platform& platform_;
    std::thread::id id_;
};

}  // namespace velto
