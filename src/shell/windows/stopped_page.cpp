/*
 * Builds a fixed HTML page saying a page stopped, with a Reload link. The address is escaped and
 * placed between kHead and kTail, inside the link's quoted href.
 */
#include "shell/windows/stopped_page.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace velto {

namespace {

// Only these five characters are replaced. Every other byte, including non-ASCII UTF-8, is copied
// unchanged.
constexpr std::array<std::pair<char, std::string_view>, 5> kHtmlEscapes{{
    {'&', "&amp;"},
    {'<', "&lt;"},
    {'>', "&gt;"},
    {'"', "&quot;"},
    {'\'', "&#39;"},
}};

// Safe in element text and in a quoted attribute alike.
std::string html_text(std::string_view text) {
    std::string escaped;
    // Escaping only lengthens text, so the input size is a lower bound.
    escaped.reserve(text.size());
    for (const char c : text) {
        // The search compares each character with the first member of each pair: `a"b` becomes
        // `a&quot;b`.
        const auto* found =
            std::ranges::find(kHtmlEscapes, c, &decltype(kHtmlEscapes)::value_type::first);
        if (found == kHtmlEscapes.end()) {
            escaped += c;
        } else {
            escaped += found->second;
        }
    }
    return escaped;
}

// The head ends inside the opening quote of href, so the escaped address completes the attribute
// and kTail closes it: "x<y" gives href="x&lt;y".
constexpr std::string_view kHead = R"html(<!doctype html>
<html>
<head>
<meta charset="utf-8">
<meta name="color-scheme" content="light dark">
<title>Page stopped</title>
<style>
body { font: 15px system-ui, sans-serif; margin: 0; height: 100vh; display: flex;
       flex-direction: column; align-items: center; justify-content: center; }
a { font-size: 17px; padding: 8px 24px; border: 1px solid; border-radius: 6px;
    text-decoration: none; }
</style>
</head>
<body>
<h1>This page stopped</h1>
<p>It stopped twice within a minute, so it was not loaded again.</p>
<p><a href=")html";
constexpr std::string_view kTail = R"html(">Reload</a></p>
</body>
</html>
)html";

}  // namespace

std::string stopped_page(std::string_view address) {
    std::string page(kHead);
    page += html_text(address);
    page += kTail;
    return page;
}

}  // namespace velto
