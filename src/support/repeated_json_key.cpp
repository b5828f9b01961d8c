#include "support/repeated_json_key.hpp"

#include <set>
#include <vector>

namespace velto {

namespace {

using json = nlohmann::json;

// One open object or array while the text is read.
struct Container {
    json::json_pointer path;
    bool is_object = false;
    std::set<std::string, std::less<>> keys;
    std::string last_key;
    std::size_t next_index = 0;
};

bool is_within(const json::json_pointer& path, const std::string& at) {
    const std::string text = path.to_string();
    return text.starts_with(at) && (text.size() == at.size() || text[at.size()] == '/');
}

class RepeatFinder {
  public:
    explicit RepeatFinder(std::string at) : at_(std::move(at)) {}

    bool operator()(int, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
                open(true);
                break;
            case json::parse_event_t::array_start:
                open(false);
                break;
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                open_.pop_back();
                break;
            case json::parse_event_t::key:
                key(parsed.get_ref<const std::string&>());
                break;
            case json::parse_event_t::value:
                if (!open_.empty() && !open_.back().is_object) {
                    ++open_.back().next_index;
                }
                break;
        }
        return true;
    }

    std::optional<std::string> found;

  private:
    void open(bool is_object) {
        json::json_pointer path;
        if (!open_.empty()) {
            Container& parent = open_.back();
            path = parent.path /
                   (parent.is_object ? parent.last_key : std::to_string(parent.next_index++));
        }
        open_.push_back(Container{std::move(path), is_object, {}, {}, 0});
    }

    void key(const std::string& name) {
        Container& object = open_.back();
        object.last_key = name;
        if (!object.keys.insert(name).second && !found && is_within(object.path, at_)) {
            found = name;
        }
    }

    std::string at_;
    std::vector<Container> open_;
};

}  // namespace

std::optional<std::string> first_repeated_key(std::string_view text,
                                              const json::json_pointer& at) try {
    RepeatFinder finder(at.to_string());
    const json parsed = json::parse(text, std::ref(finder));
    return finder.found;
} catch (const json::exception&) {
    return std::nullopt;
}

}  // namespace velto
