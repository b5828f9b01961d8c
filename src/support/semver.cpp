/*
 * Reads semantic version texts into SemanticVersion, writes them back, and orders them.
 * read_semantic_version takes the three numbers with take_until and read_number, then the dotted
 * identifiers after "-" and "+" with read_identifiers. A failure is a SemanticVersionError whose
 * message names the part at fault. operator<=> compares the numbers, then the pre-release
 * identifiers, then the build identifiers, so two versions that differ only in build metadata are
 * still ordered rather than equal.
 */
#include "support/semver.hpp"

#include <algorithm>
#include <charconv>
#include <tuple>

#include "support/error_quote.hpp"

namespace velto {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_identifier_character(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// An empty identifier is not numeric.
bool is_numeric(std::string_view identifier) {
    return !identifier.empty() && std::ranges::all_of(identifier, is_digit);
}

std::unexpected<SemanticVersionError> failure(std::string message) {
    return std::unexpected(SemanticVersionError{std::move(message)});
}

// Reads the text up to the next stop character and moves past it.
std::string_view take_until(std::string_view& rest, std::string_view stops) {
    // find_first_of gives npos when no stop occurs, and min turns that into the whole rest. The
    // stop character itself stays at the front of rest, where the callers check it and remove it.
    const auto end = std::min(rest.find_first_of(stops), rest.size());
    const auto taken = rest.substr(0, end);
    rest.remove_prefix(end);
    return taken;
}

std::expected<std::uint64_t, SemanticVersionError> read_number(std::string_view digits,
                                                               std::string_view what) {
    if (digits.empty()) {
        return failure("empty " + std::string(what) + " version number");
    }
    if (!is_numeric(digits)) {
        return failure("invalid character in " + std::string(what) + " version number");
    }
    // "0" is accepted; "01" is refused.
    if (digits.size() > 1 && digits.front() == '0') {
        return failure("invalid leading zero in " + std::string(what) + " version number");
    }
    std::uint64_t value = 0;
    // from_chars reports out of range for values above 2^64 - 1, e.g. "18446744073709551616".
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc{} || end != digits.data() + digits.size()) {
        return failure("value of " + std::string(what) + " version number out of range");
    }
    return value;
}

// Pre-release reading passes true and build metadata false, so "+001" is accepted but "-001" is
// not.
std::expected<std::vector<std::string>, SemanticVersionError> read_identifiers(
    std::string_view text, std::string_view what, bool numeric_without_leading_zero) {
    std::vector<std::string> identifiers;
    for (;;) {
        const auto dot = std::min(text.find('.'), text.size());
        const auto identifier = text.substr(0, dot);
        // Refuses texts such as "1.0.0-", "a..b" and "1.0.0-+b", where the pre-release part is
        // empty.
        if (identifier.empty()) {
            return failure("empty identifier in " + std::string(what));
        }
        if (!std::ranges::all_of(identifier, is_identifier_character)) {
            return failure("invalid character in " + std::string(what) + " identifier \"" +
                           error_quote(identifier) + "\"");
        }
        // Only all-digit identifiers are checked, so "-0a" passes while "-01" does not.
        if (numeric_without_leading_zero && is_numeric(identifier) && identifier.size() > 1 &&
            identifier.front() == '0') {
            return failure("invalid leading zero in " + std::string(what) + " identifier \"" +
                           error_quote(identifier) + "\"");
        }
        identifiers.emplace_back(identifier);
        if (dot == text.size()) {
            return identifiers;
        }
        text.remove_prefix(dot + 1);
    }
}

// Numeric texts of any length, by value.
std::strong_ordering compare_numeric_value(std::string_view left, std::string_view right) {
    // Leading zeros are dropped, and all zeros becomes empty, so "007" compares equal to "7" and
    // "000" equal to "0". A longer significant text is greater ("10" above "9"), so values past 64
    // bits still compare.
    const auto significant = [](std::string_view digits) {
        const auto first = digits.find_first_not_of('0');
        return first == std::string_view::npos ? std::string_view{} : digits.substr(first);
    };
    left = significant(left);
    right = significant(right);
    if (const auto by_length = left.size() <=> right.size(); by_length != 0) {
        return by_length;
    }
    return left.compare(right) <=> 0;
}

std::strong_ordering compare_pre_release_identifier(std::string_view left, std::string_view right) {
    const bool left_numeric = is_numeric(left);
    const bool right_numeric = is_numeric(right);
    if (left_numeric && right_numeric) {
        return compare_numeric_value(left, right);
    }
    if (left_numeric != right_numeric) {
        // A numeric identifier ranks below an alphanumeric one, so "1" < "alpha".
        return left_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    // Byte-wise ASCII comparison, so "B" < "a".
    return left.compare(right) <=> 0;
}

// Build identifiers may carry leading zeros. Equal values are then told apart by length, so "01" >
// "1" and only identical texts compare equal.
std::strong_ordering compare_build_identifier(std::string_view left, std::string_view right) {
    if (is_numeric(left) && is_numeric(right)) {
        if (const auto by_value = compare_numeric_value(left, right); by_value != 0) {
            return by_value;
        }
        // Equal values: the shorter text has fewer leading zeros.
        return left.size() <=> right.size();
    }
    return compare_pre_release_identifier(left, right);
}

template <typename CompareIdentifier>
std::strong_ordering compare_identifier_lists(const std::vector<std::string>& left,
                                              const std::vector<std::string>& right,
                                              CompareIdentifier compare) {
    const auto shared = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < shared; ++i) {
        if (const auto order = compare(left[i], right[i]); order != 0) {
            return order;
        }
    }
    // When all shared identifiers are equal, the longer list is greater: "alpha" < "alpha.1", and
    // no build < any build.
    return left.size() <=> right.size();
}

std::string join(const std::vector<std::string>& identifiers) {
    std::string text;
    for (const auto& identifier : identifiers) {
        if (!text.empty()) {
            text += '.';
        }
        text += identifier;
    }
    return text;
}

}  // namespace

std::string SemanticVersion::to_string() const {
    std::string text =
        std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
    if (!pre_release.empty()) {
        text += '-' + join(pre_release);
    }
    if (!build.empty()) {
        text += '+' + join(build);
    }
    return text;
}

std::strong_ordering operator<=>(const SemanticVersion& left, const SemanticVersion& right) {
    if (const auto order = std::tie(left.major, left.minor, left.patch) <=>
                           std::tie(right.major, right.minor, right.patch);
        order != 0) {
        return order;
    }
    // A version without a pre-release ranks above the same numbers with one: 1.0.0-alpha < 1.0.0.
    if (left.pre_release.empty() != right.pre_release.empty()) {
        return left.pre_release.empty() ? std::strong_ordering::greater
                                        : std::strong_ordering::less;
    }
    if (const auto order = compare_identifier_lists(left.pre_release, right.pre_release,
                                                    compare_pre_release_identifier);
        order != 0) {
        return order;
    }
    return compare_identifier_lists(left.build, right.build, compare_build_identifier);
}

std::expected<SemanticVersion, SemanticVersionError> read_semantic_version(std::string_view text) {
    if (text.empty()) {
        return failure("empty string, expected a semantic version");
    }
    SemanticVersion version;
    std::string_view rest = text;
    constexpr std::string_view kWhat[] = {"major", "minor", "patch"};
    std::uint64_t* const numbers[] = {&version.major, &version.minor, &version.patch};
    for (std::size_t i = 0; i < 3; ++i) {
        auto number = read_number(take_until(rest, i < 2 ? "." : "-+"), kWhat[i]);
        if (!number) {
            return std::unexpected(std::move(number.error()));
        }
        *numbers[i] = *number;
        if (i < 2) {
            // Since take_until stopped at a ".", a non-empty rest starts with it. "1.2" ends here,
            // after minor.
            if (rest.empty()) {
                return failure("unexpected end of input after " + std::string(kWhat[i]) +
                               " version number");
            }
            rest.remove_prefix(1);
        }
    }
    // After the patch number, rest is empty or starts with "-" or "+".
    if (rest.starts_with('-')) {
        rest.remove_prefix(1);
        // The pre-release part runs up to "+", so "1.0.0-a-b+c" gives the pre-release "a-b" and
        // the build "c".
        auto identifiers = read_identifiers(take_until(rest, "+"), "pre-release", true);
        if (!identifiers) {
            return std::unexpected(std::move(identifiers.error()));
        }
        version.pre_release = std::move(*identifiers);
    }
    if (rest.starts_with('+')) {
        rest.remove_prefix(1);
        // Build metadata takes all the rest, so a second "+" fails as an invalid character.
        auto identifiers = read_identifiers(rest, "build metadata", false);
        if (!identifiers) {
            return std::unexpected(std::move(identifiers.error()));
        }
        version.build = std::move(*identifiers);
    }
    return version;
}

}  // namespace velto
