/*
 * TestPageServer sits on a plain-HTTP TestHttpServer whose handler is answer. Each request target
 * that starts with /report? is percent-decoded and queued in reports_; every other target gets
 * page_. next_report hands reports out in arrival order, using taken_ as the index of the next
 * one, so each report is returned at most once.
 */
#include "test_page_server.hpp"

#include <charconv>

namespace velto::test {

namespace {

constexpr std::string_view kReportPath = "/report?";

// A "%" without two hexadecimal digits after it stays as it is.
std::string percent_decode(std::string_view text) {
    // "%41" becomes "A", while "%4" at the end, "%zz" and "%4z" are copied unchanged.
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char byte = 0;
        const char* digits = text.data() + i + 1;
        if (text[i] == '%' && i + 2 < text.size() &&
            std::from_chars(digits, digits + 2, byte, 16).ptr == digits + 2) {
            decoded.push_back(static_cast<char>(byte));
            i += 2;
        } else {
            decoded.push_back(text[i]);
        }
    }
    return decoded;
}

}  // namespace

TestPageServer::TestPageServer(std::string page)
    : page_(std::move(page)),
      server_([this](const TestRequest& request) { return answer(request); }, std::nullopt) {}

std::string TestPageServer::url() const {
    return server_.url("/");
}

std::optional<std::string> TestPageServer::next_report(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // Waits until a report beyond taken_ exists, or gives up after `limit`.
    if (!arrived_.wait_for(lock, limit, [this] { return reports_.size() > taken_; })) {
        return std::nullopt;
    }
    return reports_[taken_++];
}

TestReply TestPageServer::answer(const TestRequest& request) {
    TestReply reply;
    // no-store keeps the page from being served from a cache, so each load reaches the server.
    reply.headers = {{"Content-Type", "text/html"}, {"Cache-Control", "no-store"}};
    if (!request.target.starts_with(kReportPath)) {
        reply.body = page_;
        return reply;
    }
    {
        std::lock_guard lock(mutex_);
        // Only the text after "/report?" is kept, and the reply body is "ok".
        reports_.push_back(percent_decode(request.target.substr(kReportPath.size())));
    }
    arrived_.notify_all();
    reply.body = "ok";
    return reply;
}

}  // namespace velto::test
