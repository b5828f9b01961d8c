/*
 * Reads the JSON reports that a test page leaves as files, either once or by polling until the
 * phase's file has text or a failure file appears.
 */
#include "page_reports.hpp"

#include <gtest/gtest.h>

#include <string>

#include "test_files.hpp"
#include "wait_until.hpp"

namespace velto::e2e {

nlohmann::json read_report(const std::filesystem::path& file) {
    return nlohmann::json::parse(read_file(file), nullptr, false);
}

nlohmann::json wait_for_report(const std::filesystem::path& results, std::string_view phase,
                               std::chrono::milliseconds limit) {
    const auto file = results / (std::string(phase) + ".json");
    const auto failed = results / "failed.json";
    nlohmann::json report = nullptr;
    wait_until(
        [&] {
            // An empty phase file keeps the wait going. The phase file is checked before
            // failed.json, so a report wins when both exist.
            if (const std::string text = read_file(file); !text.empty()) {
                report = nlohmann::json::parse(text, nullptr, false);
                return true;
            }
            if (std::filesystem::exists(failed)) {
                ADD_FAILURE() << "the page failed: " << read_file(failed);
                return true;
            }
            return false;
        },
        limit);
    return report;
}

}  // namespace velto::e2e
