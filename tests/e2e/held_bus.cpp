/*
 * Relays a Unix-socket bus address to the real bus, with one pump thread per accepted client, each
 * holding its own connection to the real socket. Whether a connection is held is fixed from
 * holding_ when it is accepted. release() then lets every held pump start forwarding, and
 * stopping_ ends the acceptor and all pumps within a tick.
 */
#include "held_bus.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <stdexcept>

namespace velto::e2e {

namespace {

constexpr int kTickMs = 20;

sockaddr_un socket_address(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto text = path.string();
    if (text.size() >= sizeof(address.sun_path)) {
        throw std::runtime_error("socket path too long: " + text);
    }
    // Copies the terminating NUL too; the length check above leaves room for it.
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

std::filesystem::path bus_path_of(const std::string& address) {
    constexpr std::string_view kPrefix = "unix:path=";
    if (!address.starts_with(kPrefix)) {
        throw std::runtime_error("not a unix:path= bus address: " + address);
    }
    const auto rest = address.substr(kPrefix.size());
    // For example, "unix:path=/run/bus,guid=ab" gives "/run/bus": everything from the first comma
    // on is dropped.
    return rest.substr(0, rest.find(','));
}

// Moves what is there from `from` to `to`; false when either side has ended.
bool forward(int from, int to) {
    std::array<char, 4096> buffer{};
    const auto count = read(from, buffer.data(), buffer.size());
    if (count <= 0) {
        return false;
    }
    for (ssize_t sent = 0; sent < count;) {
        const auto written =
            write(to, buffer.data() + sent, static_cast<std::size_t>(count - sent));
        if (written <= 0) {
            return false;
        }
        sent += written;
    }
    return true;
}

}  // namespace

HeldBus::HeldBus(const std::string& real_address, std::filesystem::path socket)
    : bus_path_(bus_path_of(real_address)), socket_(std::move(socket)) {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto address = socket_address(socket_);
    // Removes a leftover socket file first, because bind fails on a path that already exists.
    std::filesystem::remove(socket_);
    if (bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener_, 8) != 0) {
        close(listener_);
        throw std::runtime_error("cannot listen on " + socket_.string());
    }
    acceptor_ = std::thread([this] { accept_clients(); });
}

HeldBus::~HeldBus() {
    stopping_ = true;
    // The acceptor is joined before the pumps, so no pump is added while the vector is walked.
    acceptor_.join();
    for (auto& pump : pumps_) {
        pump.join();
    }
    close(listener_);
    std::filesystem::remove(socket_);
}

void HeldBus::accept_clients() {
    pollfd waiting{listener_, POLLIN, 0};
    while (!stopping_) {
        if (poll(&waiting, 1, kTickMs) <= 0) {
            continue;
        }
        const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        const int bus = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const auto address = socket_address(bus_path_);
        if (connect(bus, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            close(bus);
            close(client);
            continue;
        }
        std::lock_guard lock(mutex_);
        pumps_.emplace_back(
            [this, client, bus, held = holding_.load()] { pump(client, bus, held); });
    }
}

void HeldBus::pump(int client, int bus, bool held) {
    std::array<pollfd, 2> ends{{{client, POLLIN, 0}, {bus, POLLIN, 0}}};
    bool open = true;
    while (open && !stopping_) {
        // A held pump reads neither end, so what each side sends waits in the socket buffers and
        // goes through, in order, once released_ is set.
        if (held && !released_) {
            poll(nullptr, 0, kTickMs);
            continue;
        }
        if (poll(ends.data(), ends.size(), kTickMs) <= 0) {
            continue;
        }
        if (ends[0].revents != 0) {
            open = forward(client, bus);
        }
        if (open && ends[1].revents != 0) {
            open = forward(bus, client);
        }
    }
    close(client);
    close(bus);
}

}  // namespace velto::e2e
