/*
 * Compiles an origin pattern text, a subset of the URL Pattern standard's constructor strings,
 * into one matcher per URL component and tests parsed Urls against those matchers. compile checks
 * the characters, tokenize refuses syntax outside the subset, and ConstructorParser splits the
 * tokens into component texts. apply_defaults then fills and widens those texts, and
 * compile_component turns each one into fixed pieces separated by wildcards, canonicalising every
 * fixed run. Whether the protocol can match a special scheme decides how the parser reads what
 * follows ':' and whether '/' acts as the pathname prefix. The compiled result is held behind a
 * shared pointer to const data, which OriginPattern::matches only reads.
 */
#include "support/url_pattern.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <vector>

namespace velto {
namespace {

using Component = UrlPatternComponent;
using ComponentTexts = std::array<std::optional<std::string>, kUrlPatternComponentCount>;
using Failure = std::unexpected<std::string>;

// Assumes the component enumerators run from 0 to kUrlPatternComponentCount - 1, because the
// arrays below are indexed by them.
constexpr std::size_t index_of(Component component) {
    return static_cast<std::size_t>(component);
}

struct SpecialScheme {
    std::string_view scheme;
    std::string_view default_port;
};
// Default ports are stored as text so they compare directly with port pattern texts; "file" has
// none.
constexpr SpecialScheme kSpecialSchemes[] = {
    {"ftp", "21"}, {"file", ""}, {"http", "80"}, {"https", "443"}, {"ws", "80"}, {"wss", "443"},
};

bool is_ascii_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_ascii_hex(char c) {
    return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_ascii_alnum(char c) {
    return is_ascii_alpha(c) || is_ascii_digit(c);
}
std::string quoted(char c) {
    return std::string("'") + c + "'";
}
// Handles ASCII only; other bytes are kept as they are.
char to_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// ---- Tokens of a pattern text ----------------------------------------------------------

enum class TokenType {
    character,
    escaped_character,
    // A ':' that begins no group name; is_char still treats it as a plain character.
    invalid_character,
    // '+' or '?', which is_char never treats as a separator.
    other_modifier,
    asterisk,
    end
};

struct Token {
    TokenType type;
    // For an escaped character this is where its backslash is, so component texts sliced by index
    // keep the escape.
    std::size_t index;       // where the token starts in the text
    // A view into the pattern text, which therefore must outlive the tokens.
    std::string_view value;  // the character it stands for
};

// Characters that separate components; escaping them is outside the subset, because the
// standard's parser would still read some of them as separators.
constexpr std::string_view kStructural = ":/?#@[]";

// The standard's lenient tokenizer, with every token kind outside the subset refused here.
std::expected<std::vector<Token>, std::string> tokenize(std::string_view text) {
    std::vector<Token> tokens;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const std::string_view value = text.substr(at, 1);
        switch (c) {
            case '*':
                tokens.push_back({TokenType::asterisk, at, value});
                break;
            case '+':
            case '?':
                tokens.push_back({TokenType::other_modifier, at, value});
                break;
            case '\\':
                if (at + 1 == text.size()) {
                    return Failure("a backslash ends the pattern");
                }
                if (kStructural.contains(text[at + 1])) {
                    return Failure("escaped " + quoted(text[at + 1]) + " is not supported");
                }
                // The value is the escaped character itself while the index stays on the
                // backslash; `at` then moves past the pair.
                tokens.push_back({TokenType::escaped_character, at, text.substr(at + 1, 1)});
                ++at;
                break;
            case '{':
            case '}':
                return Failure("groups in braces are not supported");
            case '(':
                return Failure("regular-expression groups are not supported");
            case ':': {
                // A name would start with a letter, '_' or '$', so ":id" is refused, while a ':'
                // before '/' or a digit, as in "https:" or ":8080", passes.
                const bool names_a_group =
                    at + 1 < text.size() &&
                    (is_ascii_alpha(text[at + 1]) || text[at + 1] == '_' || text[at + 1] == '$');
                if (names_a_group) {
                    return Failure("named groups are not supported");
                }
                // The standard's lenient tokenizer turns a ':' that starts no name into this.
                tokens.push_back({TokenType::invalid_character, at, value});
                break;
            }
            default:
                tokens.push_back({TokenType::character, at, value});
        }
    }
    // The end token sits at the text's size so that a component can be sliced up to the end.
    tokens.push_back({TokenType::end, text.size(), {}});
    return tokens;
}

// ---- Canonical fixed text of each component -------------------------------------------

using Canonicalizer = std::expected<std::string, std::string> (*)(std::string_view);

// Keeps `fixed` when every character is allowed and every '%' starts an escape; the URL
// parser would leave such text unchanged.
std::expected<std::string, std::string> keep_encoded(std::string_view fixed,
                                                     std::string_view allowed,
                                                     std::string_view what) {
    for (std::size_t at = 0; at < fixed.size(); ++at) {
        const char c = fixed[at];
        if (c == '%') {
            // "%4" at the end or "%zz" fails; "%41" is accepted and skipped as a unit.
            if (at + 2 >= fixed.size() || !is_ascii_hex(fixed[at + 1]) ||
                !is_ascii_hex(fixed[at + 2])) {
                return Failure("incomplete percent escape in the " + std::string(what));
            }
            at += 2;
        } else if (!is_ascii_alnum(c) && !allowed.contains(c)) {
            return Failure(quoted(c) + " is not supported in the " + std::string(what));
        }
    }
    return std::string(fixed);
}

std::expected<std::string, std::string> canonical_protocol(std::string_view fixed) {
    std::string result;
    for (const char c : fixed) {
        // The first character must be a letter and later ones alphanumeric or '+', '-', '.'. The
        // result is lower-cased, so "HTTPS" compiles as "https".
        const bool allowed = result.empty() ? is_ascii_alpha(c)
                                            : is_ascii_alnum(c) || c == '+' || c == '-' || c == '.';
        if (!allowed) {
            return Failure(quoted(c) + " is not valid in a protocol");
        }
        result.push_back(to_lower(c));
    }
    return result;
}

std::expected<std::string, std::string> canonical_userinfo(std::string_view fixed) {
    // The same allowed set serves both username and password.
    return keep_encoded(fixed, "-._~!$&'()*+,", "user information");
}

// The WHATWG host parser's test for texts it would read as IPv4 numbers.
bool ends_in_a_number(std::string_view host) {
    if (host.ends_with('.')) {
        host.remove_suffix(1);
    }
    // With no dot, rfind gives npos and adding one wraps to 0, so the whole host is the last
    // label.
    const std::string_view last = host.substr(host.rfind('.') + 1);
    if (last.empty()) {
        return false;
    }
    if (std::ranges::all_of(last, is_ascii_digit)) {
        return true;
    }
    // A "0x" label counts when the rest is hex, and so does "0x" alone. Octal labels are all
    // digits, so the test above already covers them.
    const bool hex = last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X');
    return hex && std::ranges::all_of(last.substr(2), is_ascii_hex);
}

// Each run between wildcards is checked on its own, so "*.example.com" checks ".example.com".
std::expected<std::string, std::string> canonical_hostname(std::string_view fixed) {
    std::string result;
    for (const char c : fixed) {
        if (!is_ascii_alnum(c) && c != '-' && c != '.' && c != '_') {
            return Failure(quoted(c) + " is not supported in a hostname");
        }
        result.push_back(to_lower(c));
    }
    // This is a substring test, so "xn--" is refused anywhere in a run, not only at a label start.
    if (result.find("xn--") != std::string::npos) {
        return Failure("punycode labels are not supported");
    }
    // The host parser would rewrite such hosts into dotted IPv4, so text like "127.1" could never
    // match as written.
    if (ends_in_a_number(result)) {
        return Failure("IPv4 hosts are not supported");
    }
    return result;
}

std::expected<std::string, std::string> canonical_port(std::string_view fixed) {
    if (!std::ranges::all_of(fixed, is_ascii_digit)) {
        return Failure("a port holds digits only");
    }
    // URL ports are serialised without leading zeros, so "080" could never match; a lone "0"
    // passes.
    if (fixed.size() > 1 && fixed[0] == '0') {
        return Failure("a port with leading zeros is not supported");
    }
    // The size test runs first, so std::stoul only ever sees at most five digits.
    if (fixed.size() > 5 || std::stoul(std::string(fixed)) > 65535) {
        return Failure("the port is out of range");
    }
    return std::string(fixed);
}

bool is_dot_segment(std::string_view segment) {
    std::string lowered;
    for (const char c : segment) {
        lowered.push_back(to_lower(c));
    }
    // Matches "." and ".." with either dot also written as "%2e" in any case.
    return lowered == "." || lowered == ".." || lowered == "%2e" || lowered == ".%2e" ||
           lowered == "%2e." || lowered == "%2e%2e";
}

std::expected<std::string, std::string> canonical_pathname(std::string_view fixed) {
    // The URL parser would resolve dot segments, so the text would not match as written.
    for (std::size_t start = 0; start <= fixed.size();) {
        const std::size_t end = std::min(fixed.find('/', start), fixed.size());
        if (is_dot_segment(fixed.substr(start, end - start))) {
            return Failure("dot segments are not supported in a pathname");
        }
        start = end + 1;
    }
    return keep_encoded(fixed, "-._~!$&'()*+,;=:@/", "pathname");
}

std::expected<std::string, std::string> canonical_search(std::string_view fixed) {
    // "'" is escaped in the query of special URLs, so it is left out of the subset.
    return keep_encoded(fixed, "-._~!$&()*+,;=:@/?", "search");
}

std::expected<std::string, std::string> canonical_hash(std::string_view fixed) {
    return keep_encoded(fixed, "-._~!$&'()*+,;=:@/?", "hash");
}

// ---- A compiled component: fixed texts with "*" between them --------------------------

std::string escape_pattern_text(std::string_view fixed) {
    std::string result;
    for (const char c : fixed) {
        // Backslash-escapes pattern syntax so that `pattern` reads back as the same fixed text:
        // "a+b" becomes "a\+b".
        if (std::string_view("+*?:{}()\\").contains(c)) {
            result.push_back('\\');
        }
        result.push_back(c);
    }
    return result;
}

// "\n", "\r", U+2028 and U+2029, which the regular expression "." does not match.
bool has_line_terminator(std::string_view value) {
    for (std::size_t at = 0; at < value.size(); ++at) {
        const char c = value[at];
        if (c == '\n' || c == '\r') {
            return true;
        }
        // U+2028 and U+2029 are checked in their three-byte UTF-8 form; `at + 2 < size` keeps the
        // lookahead in range.
        if (c == '\xE2' && at + 2 < value.size() && value[at + 1] == '\x80' &&
            (value[at + 2] == '\xA8' || value[at + 2] == '\xA9')) {
            return true;
        }
    }
    return false;
}

// `pieces` holds the fixed texts with one wildcard between each neighbouring pair, so n wildcards
// give n + 1 pieces. `pattern` is the canonical pattern string that component() returns.
struct ComponentMatcher {
    // Starts with one empty piece. compile_component appends to the last piece and opens a new one
    // at each '*'.
    std::vector<std::string> pieces{""};  // fixed texts; a wildcard between each two
    std::string pattern;

    // Leftmost matching of each middle piece is enough when the only wildcard is "*".
    bool matches(std::string_view value) const {
        // With no wildcard, the value must equal the text exactly.
        if (pieces.size() == 1) {
            return value == pieces.front();
        }
        // A wildcard is the regular expression ".*", which stops at line terminators, and
        // fixed text never holds one.
        if (has_line_terminator(value)) {
            return false;
        }
        const std::string& first = pieces.front();
        const std::string& last = pieces.back();
        // The size test keeps the first and last pieces from overlapping in a short value.
        if (value.size() < first.size() + last.size() || !value.starts_with(first) ||
            !value.ends_with(last)) {
            return false;
        }
        std::string_view middle =
            value.substr(first.size(), value.size() - first.size() - last.size());
        // Pieces {"/a/", "/b", ""} against "/a/x/b/y": the prefix and empty suffix match, and the
        // middle "x/b/y" holds "/b" at 1, so it matches. Each '*' may also match nothing.
        for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
            const std::size_t found = middle.find(pieces[i]);
            if (found == std::string_view::npos) {
                return false;
            }
            middle.remove_prefix(found + pieces[i].size());
        }
        return true;
    }
};

struct ComponentOptions {
    // Validates and normalises each fixed run; an error from it aborts the compilation.
    Canonicalizer canonicalize;
    char prefix = '\0';  // a character before "*" that the standard keeps as the part's prefix
};

// The standard's pattern-string parser for fixed text, escapes and full wildcards.
std::expected<ComponentMatcher, std::string> compile_component(std::string_view text,
                                                               ComponentOptions options) {
    // Tokenised again because component texts keep their backslashes; an escape makes the next
    // character fixed text, whatever it is.
    std::vector<Token> tokens;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '\\') {
            if (at + 1 == text.size()) {
                return Failure("a backslash ends a component");
            }
            tokens.push_back({TokenType::escaped_character, at, text.substr(++at, 1)});
        } else if (c == '*') {
            tokens.push_back({TokenType::asterisk, at, text.substr(at, 1)});
        } else if (c == '?' || c == '+') {
            return Failure("the modifier " + quoted(c) + " is not supported");
        } else if (std::string_view(":{}()").contains(c)) {
            return Failure(quoted(c) + " is not supported inside a component");
        } else {
            tokens.push_back({TokenType::character, at, text.substr(at, 1)});
        }
    }

    ComponentMatcher matcher;
    std::string pending;
    // Canonicalises a run of fixed text and appends it to the current piece, and in escaped form
    // to `pattern`. Empty runs are skipped, so no canonicaliser ever sees empty text.
    const auto flush = [&](std::string_view fixed) -> std::expected<void, std::string> {
        if (fixed.empty()) {
            return {};
        }
        auto encoded = options.canonicalize(fixed);
        if (!encoded) {
            return Failure(std::move(encoded.error()));
        }
        matcher.pieces.back() += *encoded;
        matcher.pattern += escape_pattern_text(*encoded);
        return {};
    };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (token.type != TokenType::asterisk) {
            pending += token.value;
            continue;
        }
        // In "**" the second asterisk would be a modifier of the first, so it is refused.
        if (i + 1 < tokens.size() && tokens[i + 1].type == TokenType::asterisk) {
            return Failure("the modifier '*' is not supported");
        }
        // Only an unescaped character counts as the prefix. `pending` is non-empty here because
        // that character was just added to it.
        const bool prefixed = i > 0 && tokens[i - 1].type == TokenType::character &&
                              options.prefix != '\0' && tokens[i - 1].value[0] == options.prefix;
        if (prefixed) {
            pending.pop_back();
        }
        if (auto done = flush(pending); !done) {
            return Failure(std::move(done.error()));
        }
        pending.clear();
        if (prefixed) {
            if (auto done = flush(std::string(1, options.prefix)); !done) {
                return Failure(std::move(done.error()));
            }
        }
        // Opens the piece for the text after this wildcard.
        matcher.pieces.emplace_back();
        matcher.pattern += '*';
    }
    // Flushes the text after the last wildcard, or the whole text when there is no wildcard.
    if (auto done = flush(pending); !done) {
        return Failure(std::move(done.error()));
    }
    return matcher;
}

// True when the protocol pattern could match any special scheme: "*" and "http*" qualify, while
// "velto" does not.
bool matches_special_scheme(const ComponentMatcher& protocol) {
    return std::ranges::any_of(kSpecialSchemes,
                               [&](const SpecialScheme& s) { return protocol.matches(s.scheme); });
}

// ---- The constructor-string parser ----------------------------------------------------

enum class State {
    // Reading until the first plain ':'; the text is then reread as the protocol.
    init,
    protocol,
    // Between "//" and the first '@', '/', '?' or '#'. It holds no component of its own and is
    // reread as username or hostname.
    authority,
    username,
    password,
    hostname,
    port,
    pathname,
    search,
    hash,
    done
};

// Maps each state from protocol to hash onto its component, skipping authority: protocol gives 0,
// username gives 3 - 1 - 1 = 1, and hash gives 9 - 1 - 1 = 7.
Component component_of(State state) {
    return static_cast<Component>(static_cast<int>(state) - static_cast<int>(State::protocol) -
                                  (state > State::authority ? 1 : 0));
}

bool within(State state, State first, State last) {
    return state >= first && state <= last;
}

// Splits the tokens into component texts with the standard's constructor-string state machine.
// step looks at the token at index_ and may change state. change_state records the text from
// component_start_ up to index_, and rewind_to returns to component_start_ to reread the same
// tokens in another state. Both zero increment_, so parse does not also move past the token that
// triggered them.
class ConstructorParser {
  public:
    ConstructorParser(std::string_view input, std::vector<Token> tokens)
        : input_(input), tokens_(std::move(tokens)) {}

    std::expected<ComponentTexts, std::string> parse() {
        while (index_ < tokens_.size()) {
            increment_ = 1;
            if (tokens_[index_].type == TokenType::end) {
                // No plain ':' was found, so the text has no protocol.
                if (state_ == State::init) {
                    return Failure("a pattern without a protocol needs a base URL");
                }
                // The authority ran to the end without '@', '/', '?' or '#', so all of it is
                // reread as the hostname, and the end token is reached again in that state.
                if (state_ == State::authority) {
                    rewind_to(State::hostname);
                    index_ += increment_;
                    continue;
                }
                // Records the text of the last component read.
                change_state(State::done, 0);
                break;
            }
            if (auto stepped = step(); !stepped) {
                return Failure(std::move(stepped.error()));
            }
            index_ += increment_;
        }
        auto& port = result_[index_of(Component::port)];
        if (result_[index_of(Component::hostname)] && !port) {
            port = "";
        }
        return result_;
    }

  private:
    std::expected<void, std::string> step() {
        switch (state_) {
            case State::init:
                // The first plain ':' ends the protocol, so the text read so far is reread from
                // the start in the protocol state.
                if (is_char(index_, ":")) {
                    rewind_to(State::protocol);
                }
                break;
            case State::protocol:
                if (is_char(index_, ":")) {
                    // Compiled this early because whether the protocol can match a special scheme
                    // decides what follows ':'.
                    auto protocol = compile_component(component_text(), {canonical_protocol});
                    if (!protocol) {
                        return Failure(std::move(protocol.error()));
                    }
                    protocol_is_special_ = matches_special_scheme(*protocol);
                    // Skips ':' and "//". A special protocol without "//", as in "https:a.com",
                    // still reads an authority; any other protocol goes straight to the pathname.
                    if (is_char(index_ + 1, "/") && is_char(index_ + 2, "/")) {
                        change_state(State::authority, 3);
                    } else {
                        change_state(protocol_is_special_ ? State::authority : State::pathname, 1);
                    }
                }
                break;
            case State::authority:
                // An '@' means the authority has user information, so it is reread from its start
                // as the username. A '/', search prefix or '#' coming first means there is none.
                if (is_char(index_, "@")) {
                    rewind_to(State::username);
                } else if (is_char(index_, "/") || is_search_prefix() || is_char(index_, "#")) {
                    rewind_to(State::hostname);
                }
                break;
            case State::username:
                if (is_char(index_, ":")) {
                    change_state(State::password, 1);
                } else if (is_char(index_, "@")) {
                    change_state(State::hostname, 1);
                }
                break;
            case State::password:
                if (is_char(index_, "@")) {
                    change_state(State::hostname, 1);
                }
                break;
            case State::hostname:
                // Colons inside "[...]" belong to an IPv6 literal, not to a port separator.
                if (is_char(index_, "[")) {
                    ++ipv6_depth_;
                } else if (is_char(index_, "]")) {
                    --ipv6_depth_;
                } else if (is_char(index_, ":") && ipv6_depth_ == 0) {
                    change_state(State::port, 1);
                } else {
                    leave_for_path_search_or_hash();
                }
                break;
            case State::port:
                leave_for_path_search_or_hash();
                break;
            case State::pathname:
                leave_for_search_or_hash();
                break;
            case State::search:
                if (is_char(index_, "#")) {
                    change_state(State::hash, 1);
                }
                break;
            case State::hash:
            case State::done:
                break;
        }
        return {};
    }

    void leave_for_path_search_or_hash() {
        if (is_char(index_, "/")) {
            // The '/' belongs to the pathname, so it is not skipped; '?' and '#' are skipped.
            change_state(State::pathname, 0);
        } else {
            leave_for_search_or_hash();
        }
    }

    void leave_for_search_or_hash() {
        if (is_search_prefix()) {
            change_state(State::search, 1);
        } else if (is_char(index_, "#")) {
            change_state(State::hash, 1);
        }
    }

    const Token& token_at(std::size_t index) const {
        // Indices past the end read as the end token, so lookahead such as index_ + 2 always stays
        // in range.
        return index < tokens_.size() ? tokens_[index] : tokens_.back();
    }

    bool is_char(std::size_t index, std::string_view value) const {
        const Token& token = token_at(index);
        // Wildcards and modifiers never act as separators. Every separator looked up is in
        // kStructural, and tokenize refuses escapes of those characters.
        const bool plain = token.type == TokenType::character ||
                           token.type == TokenType::escaped_character ||
                           token.type == TokenType::invalid_character;
        return plain && token.value == value;
    }

    // "?" starts the search unless it follows a wildcard, whose modifier it would be.
    bool is_search_prefix() const {
        // '?' is an other_modifier token, which is_char would not accept, so its value is compared
        // directly.
        if (token_at(index_).value != "?") {
            return false;
        }
        // A '?' right after '*' stays in the current component as that wildcard's modifier, and
        // compile_component then refuses it.
        return index_ == 0 || token_at(index_ - 1).type != TokenType::asterisk;
    }

    // Slices the source text by token positions, so escapes keep their backslashes for
    // compile_component to read again.
    std::string component_text() const {
        const std::size_t start = token_at(component_start_).index;
        return std::string(input_.substr(start, token_at(index_).index - start));
    }

    // Records nothing; the tokens since component_start_ are read again in the new state.
    void rewind_to(State state) {
        index_ = component_start_;
        increment_ = 0;
        state_ = state;
    }

    void change_state(State next, std::size_t skip) {
        // Init, authority and done have no component of their own.
        if (state_ != State::init && state_ != State::authority && state_ != State::done) {
            result_[index_of(component_of(state_))] = component_text();
        }
        // Not run when parsing finishes, so components never reached stay unset for
        // apply_defaults.
        if (state_ != State::init && next != State::done) {
            set_skipped_components(next);
        }
        state_ = next;
        // Moves past the separator tokens and starts the next component right after them.
        index_ += skip;
        component_start_ = index_;
        increment_ = 0;
    }

    // Components passed over on the way to `next` get the values the standard gives them.
    void set_skipped_components(State next) {
        auto& hostname = result_[index_of(Component::hostname)];
        auto& pathname = result_[index_of(Component::pathname)];
        auto& search = result_[index_of(Component::search)];
        // Jumping from before the host to the port or beyond, as when a non-special "foo:" goes
        // straight to a pathname, gives an empty hostname.
        if (within(state_, State::protocol, State::password) &&
            within(next, State::port, State::hash) && !hostname) {
            hostname = "";
        }
        // Reaching the search or hash without a pathname gives "/" for special protocols and ""
        // otherwise; apply_defaults later widens both to "*".
        if (within(state_, State::protocol, State::port) &&
            within(next, State::search, State::hash) && !pathname) {
            pathname = protocol_is_special_ ? "/" : "";
        }
        // apply_defaults later widens this empty search to "*".
        if (within(state_, State::protocol, State::pathname) && next == State::hash && !search) {
            search = "";
        }
    }

    std::string_view input_;
    std::vector<Token> tokens_;
    ComponentTexts result_;
    State state_ = State::init;
    std::size_t index_ = 0;
    std::size_t increment_ = 1;
    std::size_t component_start_ = 0;
    int ipv6_depth_ = 0;
    bool protocol_is_special_ = false;
};

// The defaults of the grants' pattern form, then the standard's own.
void apply_defaults(ComponentTexts& texts) {
    auto& search = texts[index_of(Component::search)];
    auto& hash = texts[index_of(Component::hash)];
    auto& pathname = texts[index_of(Component::pathname)];
    if (!search || search->empty()) {
        search = "*";
    }
    if (!hash || hash->empty()) {
        hash = "*";
    }
    if (!pathname || pathname->empty() || *pathname == "/") {
        pathname = "*";
    }
    // Every component still unset, such as username and password, becomes "*".
    for (auto& text : texts) {
        if (!text) {
            text = "*";
        }
    }
    // Dereferencing is valid here because the loop above filled every entry.
    const std::string& protocol = *texts[index_of(Component::protocol)];
    auto& port = texts[index_of(Component::port)];
    for (const auto& [scheme, default_port] : kSpecialSchemes) {
        if (protocol == scheme && *port == default_port) {
            port = "";
        }
    }
}

// An absent host, query or fragment is matched as empty text.
std::string_view text_or_empty(const std::optional<std::string>& text) {
    return text ? std::string_view(*text) : std::string_view();
}

}  // namespace

// The immutable result of compiling one pattern text, shared by copies of the OriginPattern built
// from it.
struct OriginPattern::Compiled {
    std::string text;
    std::array<ComponentMatcher, kUrlPatternComponentCount> components;
};

namespace {

std::expected<std::shared_ptr<const OriginPattern::Compiled>, std::string> compile(
    std::string_view text) {
    for (const char c : text) {
        // Refuses controls, space, DEL and every byte outside ASCII; such bytes fail one test or
        // the other whether char is signed or not.
        if (c <= ' ' || c > '~') {
            return Failure("only printable ASCII without spaces is supported");
        }
    }
    auto tokens = tokenize(text);
    if (!tokens) {
        return Failure(std::move(tokens.error()));
    }
    auto texts = ConstructorParser(text, std::move(*tokens)).parse();
    if (!texts) {
        return Failure(std::move(texts.error()));
    }
    apply_defaults(*texts);

    auto compiled = std::make_shared<OriginPattern::Compiled>();
    compiled->text = text;
    auto& components = compiled->components;
    const auto text_of = [&](Component c) -> const std::string& { return *(*texts)[index_of(c)]; };
    const auto build = [&](Component c,
                           ComponentOptions options) -> std::expected<void, std::string> {
        auto matcher = compile_component(text_of(c), options);
        if (!matcher) {
            return Failure(std::move(matcher.error()));
        }
        components[index_of(c)] = std::move(*matcher);
        return {};
    };
    // The protocol goes first because its specialness picks the pathname prefix below.
    if (auto built = build(Component::protocol, {canonical_protocol}); !built) {
        return Failure(std::move(built.error()));
    }
    const bool special = matches_special_scheme(components[index_of(Component::protocol)]);
    // Ordered by component value from username to hash, hence rest[i - 1] for component i. The
    // pathname uses '/' as its prefix only for special protocols.
    const ComponentOptions rest[] = {
        {canonical_userinfo},
        {canonical_userinfo},
        {canonical_hostname},
        {canonical_port},
        {canonical_pathname, special ? '/' : '\0'},
        {canonical_search},
        {canonical_hash},
    };
    for (std::size_t i = 1; i < kUrlPatternComponentCount; ++i) {
        if (auto built = build(static_cast<Component>(i), rest[i - 1]); !built) {
            return Failure(std::move(built.error()));
        }
    }
    return compiled;
}

}  // namespace

// Prefixes any error with the pattern text that caused it.
std::expected<OriginPattern, PatternError> parse_origin_pattern(std::string_view text) {
    auto compiled = compile(text);
    if (!compiled) {
        return std::unexpected(PatternError{"invalid origin pattern \"" + std::string(text) +
                                            "\": " + compiled.error()});
    }
    return OriginPattern(std::move(*compiled));
}

const std::string& OriginPattern::text() const {
    return compiled_->text;
}

// The canonical pattern string of one component, such as "*" or an escaped fixed text.
const std::string& OriginPattern::component(UrlPatternComponent which) const {
    return compiled_->components[index_of(which)].pattern;
}

bool OriginPattern::matches(const Url& url) const {
    const auto& c = compiled_->components;
    const auto at = [&](Component which) -> const ComponentMatcher& { return c[index_of(which)]; };
    // Eight characters hold the at most five digits of a 16-bit port. An absent port gives empty
    // text, which a port pattern of "" matches.
    char port_digits[8];
    const char* port_end = port_digits;
    if (url.port) {
        port_end = std::to_chars(std::begin(port_digits), std::end(port_digits), *url.port).ptr;
    }
    const std::string_view port(port_digits, static_cast<std::size_t>(port_end - port_digits));
    // Cheapest and most selective components first.
    return at(Component::protocol).matches(url.scheme) &&
           at(Component::hostname).matches(text_or_empty(url.host)) &&
           at(Component::port).matches(port) && at(Component::pathname).matches(url.path) &&
           at(Component::username).matches(url.username) &&
           at(Component::password).matches(url.password) &&
           at(Component::search).matches(text_or_empty(url.query)) &&
           at(Component::hash).matches(text_or_empty(url.fragment));
}

}  // namespace velto
