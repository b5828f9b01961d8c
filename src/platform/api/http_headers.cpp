/*
 * Keeps header fields in a vector in arrival order and matches names by ASCII case folding.
 * Lookup, replacement and removal therefore all treat "Content-Type" and "content-type" as one
 * name.
 */
#include "platform/api/http_headers.hpp"

#include <algorithm>

namespace velto::platform {

namespace {

// Folds only A to Z; any other byte, including non-ASCII bytes, must match exactly.
char lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool header_name_equals(std::string_view left, std::string_view right) {
    // ranges::equal also requires equal lengths, so names of different length never match.
    return std::ranges::equal(left, right,
                              [](char a, char b) { return lower_ascii(a) == lower_ascii(b); });
}

std::optional<std::string_view> HeaderList::find(std::string_view name) const {
    const auto found = std::ranges::find_if(
        fields_, [&](const HeaderField& field) { return header_name_equals(field.name, name); });
    if (found == fields_.end()) {
        return std::nullopt;
    }
    return std::string_view(found->value);
}

void HeaderList::append(std::string name, std::string value) {
    fields_.push_back({std::move(name), std::move(value)});
}

// Keeps the first match's position and drops later duplicates, appending at the end only when none
// matched. Example: [A:1, B:2, a:3] with set("a","9") gives [a:9, B:2]; the stored spelling is the
// new name's.
void HeaderList::set(std::string name, std::string value) {
    std::vector<HeaderField> kept;
    kept.reserve(fields_.size() + 1);
    bool placed = false;
    for (auto& field : fields_) {
        if (!header_name_equals(field.name, name)) {
            kept.push_back(std::move(field));
        } else if (!placed) {
            kept.push_back({name, value});
            placed = true;
        }
    }
    if (!placed) {
        kept.push_back({std::move(name), std::move(value)});
    }
    fields_ = std::move(kept);
}

// Removes every field of that name, not just the first.
void HeaderList::remove(std::string_view name) {
    std::erase_if(fields_,
                  [&](const HeaderField& field) { return header_name_equals(field.name, name); });
}

}  // namespace velto::platform
