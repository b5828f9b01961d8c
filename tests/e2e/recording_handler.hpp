// A handler for the link schemes (https, http, mailto, tel) registered with xdg-open in a
// private XDG_DATA_HOME: a desktop entry whose program records its arguments and what it
// inherited, one record per run.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace velto::e2e {

struct HandlerRun {
    std::vector<std::string> arguments;
    std::string inherited;  // signal masks, session, standard streams, open descriptors
};

class RecordingHandler {
  public:
    // Writes the entry, mimeapps.list and the program below `home`.
    explicit RecordingHandler(const std::filesystem::path& home);

    // What xdg-open needs to take its generic road to the handler: the private folders, no
    // desktop session and no browser variable. For a child, and for this process.
    std::map<std::string, std::string> environment() const;
    void apply_to_this_process() const;

    // The finished runs once `count` have finished, or what there is when `limit` passes.
    std::vector<HandlerRun> wait_for_runs(std::size_t count, std::chrono::milliseconds limit) const;

  private:
    std::filesystem::path home_;
    std::filesystem::path records_;
};

}  // namespace velto::e2e
