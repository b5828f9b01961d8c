#include "support/repeated_json_key.hpp"

#include <algorithm>
#include <limits>
#include <set>
#include <vector>

namespace velto {

namespace {

using json = nlohmann::json;

// The tokens of `at`, from the top down.
std::vector<std::string> tokens_of(json::json_pointer at) {
    std::vector<std::string> tokens;
    while (!at.empty()) {
        tokens.push_back(at.back());
        at.pop_back();
    }
    std::ranges::reverse(tokens);
    return tokens;
}

// How far a container's path follows `at`: the number of its tokens matched so far, or
// `kLeft` once the path has turned away from it.
constexpr std::size_t kLeft = std::numeric_limits<std::size_t>::max();

// One open object or array while the text is read. No path is kept: only how far it follows
// `at`, so that opening a container costs the same at every depth.
struct Container {
    bool is_object = false;
    std::size_t followed = 0;
    std::set<std::string, std::less<>> keys;
    std::string last_key;
    std::size_t next_index = 0;
};

// Reads the text as events, without building the value.
class RepeatFinder {
  public:
    explicit RepeatFinder(const json::json_pointer& at) : at_(tokens_of(at)) {}

    bool null() { return value(); }
    bool boolean(bool) { return value(); }
    bool number_integer(json::number_integer_t) { return value(); }
    bool number_unsigned(json::number_unsigned_t) { return value(); }
    bool number_float(json::number_float_t, const std::string&) { return value(); }
    bool string(std::string&) { return value(); }
    bool binary(json::binary_t&) { return value(); }
    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(std::string& name) {
        Container& object = open_.back();
        object.last_key = name;
        if (!object.keys.insert(name).second && !found && object.followed == at_.size()) {
            found = name;
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const json::exception&) { return false; }

    std::optional<std::string> found;

  private:
    bool value() {
        if (!open_.empty() && !open_.back().is_object) {
            ++open_.back().next_index;
        }
        return true;
    }

    bool open(bool is_object) {
        std::size_t followed = 0;
        if (!open_.empty()) {
            Container& parent = open_.back();
            const std::size_t index = parent.is_object ? 0 : parent.next_index++;
            followed = parent.followed;
            if (followed < at_.size()) {  // on the way to `at`: this token decides
                const bool same = parent.is_object ? parent.last_key == at_[followed]
                                                   : std::to_string(index) == at_[followed];
                followed = same ? followed + 1 : kLeft;
            }
        }
        open_.push_back(Container{is_object, followed, {}, {}, 0});
        return true;
    }

    bool close() {
        open_.pop_back();
        return true;
    }

    std::vector<std::string> at_;
    std::vector<Container> open_;
};

}  // namespace

std::optional<std::string> first_repeated_key(std::string_view text,
                                              const json::json_pointer& at) try {
    RepeatFinder finder(at);
    if (!json::sax_parse(text, &finder)) {
        return std::nullopt;
    }
    return finder.found;
} catch (const json::exception&) {
    return std::nullopt;
}

}  // namespace velto
