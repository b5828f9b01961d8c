// Url records for tests, written field by field as the URL parser would leave them
// (lower-case scheme and host, no default port, "/" as the least path of special schemes).
#pragma once

#include <cstdint>
#include <string>

#include "support/url.hpp"

namespace velto::testing_support {

class UrlRecord {
  public:
    UrlRecord(std::string scheme, std::string host) {
        url_.scheme = std::move(scheme);
        url_.host = std::move(host);
        url_.path = "/";
    }

    UrlRecord& port(std::uint16_t port) {
        url_.port = port;
        return *this;
    }
    UrlRecord& path(std::string path) {
        url_.path = std::move(path);
        return *this;
    }
    UrlRecord& query(std::string query) {
        url_.query = std::move(query);
        return *this;
    }
    UrlRecord& fragment(std::string fragment) {
        url_.fragment = std::move(fragment);
        return *this;
    }
    UrlRecord& user(std::string username, std::string password = {}) {
        url_.username = std::move(username);
        url_.password = std::move(password);
        return *this;
    }

    operator Url() const { return url_; }

  private:
    Url url_;
};

}  // namespace velto::testing_support
