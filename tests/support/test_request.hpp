// A request as a test server received it, and how it is read from a connection: the head up
// to the blank line (64 KiB at the most), then a body of Content-Length bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "connection_stream.hpp"

namespace velto::test {

using TestHeaders = std::vector<std::pair<std::string, std::string>>;

struct TestRequest {
    std::string line;  // the request line as sent
    std::string method;
    std::string target;  // the request target as sent: path and query
    TestHeaders headers;
    std::string body;

    // Every value of that header, compared without regard to case.
    std::vector<std::string> values(std::string_view name) const;
    // The first of them.
    std::optional<std::string> header(std::string_view name) const;
};

// None when the connection ends first, or the head or its Content-Length does not read.
std::optional<TestRequest> read_request(ConnectionStream& stream);

}  // namespace velto::test
