// The end of a test's folder. A fixture's clean-up must not throw out of a teardown: a folder
// that cannot go fails the test instead, naming what was left and what still held it.
#pragma once

#include <filesystem>

namespace velto::e2e {

// Removes `folder` with everything in it, once every process the test started has gone (an
// AppProcess ends before this is called). A folder that is not there is removed already.
void remove_test_folder(const std::filesystem::path& folder) noexcept;

}  // namespace velto::e2e
