// Header fields of a scheme request or answer: kept in arrival order, looked up without regard
// to letter case as HTTP field names are.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::platform {

struct HeaderField {
    std::string name;
    std::string value;

    bool operator==(const HeaderField&) const = default;
};

bool header_name_equals(std::string_view left, std::string_view right);

class HeaderList {
  public:
    HeaderList() = default;
    HeaderList(std::initializer_list<HeaderField> fields) : fields_(fields) {}

    // The first field of that name.
    std::optional<std::string_view> find(std::string_view name) const;
    bool contains(std::string_view name) const { return find(name).has_value(); }
    void append(std::string name, std::string value);
    // Replaces every field of that name with one field at the place of the first.
    void set(std::string name, std::string value);
    void remove(std::string_view name);

    const std::vector<HeaderField>& fields() const { return fields_; }
    auto begin() const { return fields_.begin(); }
    auto end() const { return fields_.end(); }
    std::size_t size() const { return fields_.size(); }
    bool empty() const { return fields_.empty(); }

    bool operator==(const HeaderList&) const = default;

  private:
    std::vector<HeaderField> fields_;
};

}  // namespace velto::platform
