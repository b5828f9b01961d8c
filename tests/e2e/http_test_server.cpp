/*
 * Serves one fixed page over plain HTTP on a loopback port the kernel picks, handling one
 * connection at a time on a background thread. Requests for /report? are recorded instead, with
 * their query percent-decoded. next_report hands the recorded texts out in arrival order, each
 * once, waiting up to the limit for a new one.
 */
#include "http_test_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace velto::e2e {

namespace {

std::string percent_decode(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // For example, "a%20b" becomes "a b": the two hex digits after % make one byte.
        if (text[i] == '%' && i + 2 < text.size()) {
            decoded.push_back(
                static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            decoded.push_back(text[i]);
        }
    }
    return decoded;
}

void send_all(int connection, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        const auto written =
            ::send(connection, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (written <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(written);
    }
}

}  // namespace

HttpTestServer::HttpTestServer(std::string page) : page_(std::move(page)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname reads back below.
    address.sin_port = 0;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0) {
        throw std::runtime_error("cannot listen on the loopback address");
    }
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

HttpTestServer::~HttpTestServer() {
    stopping_ = true;
    thread_.join();
    ::close(listener_);
}

std::string HttpTestServer::url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

std::optional<std::string> HttpTestServer::next_report(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // taken_ counts the reports already handed out, so the call waits only when every earlier
    // report has been taken.
    if (!arrived_.wait_for(lock, limit, [this] { return reports_.size() > taken_; })) {
        return std::nullopt;
    }
    return reports_[taken_++];
}

void HttpTestServer::serve() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        // The 100 ms timeout lets the loop see stopping_ from the destructor within about that
        // long.
        if (::poll(&waiting, 1, 100) <= 0) {
            continue;
        }
        const int connection = ::accept(listener_, nullptr, nullptr);
        if (connection >= 0) {
            answer(connection);
            ::close(connection);
        }
    }
}

void HttpTestServer::answer(int connection) {
    std::string request;
    char buffer[4096];
    // Reads only up to the end of the headers, capped at 64 KiB; a client that stays silent for 2
    // s or hangs up gets no answer.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        pollfd waiting{connection, POLLIN, 0};
        if (::poll(&waiting, 1, 2000) <= 0) {
            return;
        }
        const auto read = ::recv(connection, buffer, sizeof buffer, 0);
        if (read <= 0) {
            return;
        }
        request.append(buffer, static_cast<std::size_t>(read));
    }
    const auto path_start = request.find(' ') + 1;
    // From "GET /report?x%20y HTTP/1.1" this takes "/report?x%20y", and substr(8) below skips
    // "/report?" to leave "x%20y".
    const auto path = request.substr(path_start, request.find(' ', path_start) - path_start);
    std::string body = page_;
    if (path.starts_with("/report?")) {
        {
            std::lock_guard lock(mutex_);
            reports_.push_back(percent_decode(path.substr(8)));
        }
        arrived_.notify_all();
        body = "ok";
    }
    // no-store keeps the client from answering a reload from its cache, and Connection: close
    // matches the server closing after each answer.
    send_all(connection,
             "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nCache-Control: no-store\r\n"
             "Connection: close\r\nContent-Length: " +
                 std::to_string(body.size()) + "\r\n\r\n" + body);
}

}  // namespace velto::e2e
