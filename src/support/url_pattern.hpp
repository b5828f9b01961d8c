// Remote origin patterns: the URL Pattern standard's constructor-string form, for the subset
// the grants need. Each component may hold fixed text, backslash escapes and "*" wildcards;
// named groups (":name"), regular-expression groups, "{...}" groups, the modifiers "?" and "+",
// IPv6 and IPv4-number hosts and non-ASCII text are refused with a pattern error, so nothing
// outside the subset can match by accident. A pattern needs a protocol (there is no base URL).
//
// Escapes refused: an escaped separator, "\:", "\/", "\?", "\#", "\@", "\[" or "\]" (the
// standard's parser would still read some of them as separators), and a backslash that ends the
// pattern. Any other escaped character is fixed text, refused wherever its component refuses
// that character as fixed text ("\{" or "\^" in a pathname, "\*" in a hostname).
//
// Defaults on top of the standard's: a host without a port matches only the scheme's default
// port; an absent or empty search or hash, and an absent, empty or "/" pathname, become "*".
#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "support/pattern_error.hpp"
#include "support/url.hpp"

namespace velto {

enum class UrlPatternComponent : std::size_t {
    protocol,
    username,
    password,
    hostname,
    port,
    pathname,
    search,
    hash,
};
inline constexpr std::size_t kUrlPatternComponentCount = 8;

class OriginPattern {
  public:
    const std::string& text() const;

    // The component as compiled, in pattern syntax ("*" for one that matches anything).
    const std::string& component(UrlPatternComponent which) const;

    // The standard's test: every component of the URL matches the pattern's component.
    bool matches(const Url& url) const;

    // The compiled form follows from the text, so the text alone decides equality.
    bool operator==(const OriginPattern& other) const { return text() == other.text(); }

    struct Compiled;

  private:
    explicit OriginPattern(std::shared_ptr<const Compiled> compiled)
        : compiled_(std::move(compiled)) {}
    friend std::expected<OriginPattern, PatternError> parse_origin_pattern(std::string_view text);

    // The text and its compiled form; immutable, so copies of a pattern share it.
    std::shared_ptr<const Compiled> compiled_;
};

std::expected<OriginPattern, PatternError> parse_origin_pattern(std::string_view text);

}  // namespace velto
