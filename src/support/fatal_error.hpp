// An internal error that ends the process with status 101 once it reaches the thread's top.
#pragma once

#include <source_location>
#include <stdexcept>
#include <string>

namespace velto {

struct SourceLocation {
    std::string file;
    unsigned line = 0;
    unsigned column = 0;

    static SourceLocation here(std::source_location where = std::source_location::current()) {
        return {where.file_name(), where.line(), where.column()};
    }
};

class FatalError : public std::runtime_error {
  public:
    explicit FatalError(std::string message, SourceLocation where = SourceLocation::here())
        : std::runtime_error(std::move(message)), where_(std::move(where)) {}

    const SourceLocation& where() const { return where_; }

  private:
    SourceLocation where_;
};

}  // namespace velto
