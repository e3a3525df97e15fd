// Comparisons of traces, bytes and texts that say where they part: the first element that
// differs, both sides of it, and both lengths, instead of gtest's "false" or two dumps of
// thousands of bytes. EXPECT_SAME_SEQUENCE(actual, expected) takes any two sequences whose
// elements compare with == (a trace, a vector of bytes, a string).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "board/trace.h"

namespace board {
// "out8 0x3d4 = 0x13 at 120 ns"
inline void PrintTo(const PortAccess& a, std::ostream* out) {
    *out << (a.write ? "out" : "in") << static_cast<unsigned>(a.bits) << " 0x" << std::hex << a.port
         << " = 0x" << a.value << std::dec << " at " << a.ns << " ns";
}
}  // namespace board

namespace testing_support {

namespace detail {
// The line number of offset and the text around it: where two texts part.
inline std::string TextAround(std::string_view text, size_t offset) {
    constexpr size_t kContext = 40;
    const size_t from = offset > kContext ? offset - kContext : 0;
    const auto line =
        1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n');
    return "line " + std::to_string(line) +
           ", around it: " + ::testing::PrintToString(std::string(text.substr(from, 2 * kContext)));
}
}  // namespace detail

namespace detail {
template <typename T>
constexpr bool kIsCharacter =
    std::is_same_v<T, char> || std::is_same_v<T, char8_t> || std::is_same_v<T, char16_t> ||
    std::is_same_v<T, char32_t> || std::is_same_v<T, wchar_t>;

// A string literal is the text before its NUL, as it is for a string compared with it.
template <typename T>
decltype(auto) AsSequence(const T& value) {
    if constexpr (std::is_array_v<T> && kIsCharacter<std::remove_cv_t<std::remove_extent_t<T>>>)
        return std::basic_string_view<std::remove_cv_t<std::remove_extent_t<T>>>(value);
    else
        return (value);
}
}  // namespace detail

template <typename Actual, typename Expected>
::testing::AssertionResult SameSequence(const char* actual_text, const char* expected_text,
                                        const Actual& actual_value,
                                        const Expected& expected_value) {
    const auto& actual = detail::AsSequence(actual_value);
    const auto& expected = detail::AsSequence(expected_value);
    const auto a_size = static_cast<size_t>(std::distance(std::begin(actual), std::end(actual)));
    const auto e_size =
        static_cast<size_t>(std::distance(std::begin(expected), std::end(expected)));
    auto a = std::begin(actual);
    auto e = std::begin(expected);
    size_t at = 0;
    while (at < a_size && at < e_size && *a == *e) {
        ++a;
        ++e;
        ++at;
    }
    if (at == a_size && at == e_size) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << actual_text << " and " << expected_text << " differ first at element " << at
            << " (sizes " << a_size << " and " << e_size << ")";
    failure << "\n  " << actual_text << "[" << at << "]: "
            << (at < a_size ? ::testing::PrintToString(*a) : std::string("(past the end)"));
    failure << "\n  " << expected_text << "[" << at << "]: "
            << (at < e_size ? ::testing::PrintToString(*e) : std::string("(past the end)"));
    if constexpr (std::is_convertible_v<const Actual&, std::string_view> &&
                  std::is_convertible_v<const Expected&, std::string_view>) {
        failure << "\n  " << actual_text << " " << detail::TextAround(actual, at);
        failure << "\n  " << expected_text << " " << detail::TextAround(expected, at);
    }
    return failure;
}

}  // namespace testing_support

#define EXPECT_SAME_SEQUENCE(actual, expected) \
    EXPECT_PRED_FORMAT2(::testing_support::SameSequence, actual, expected)
#define ASSERT_SAME_SEQUENCE(actual, expected) \
    ASSERT_PRED_FORMAT2(::testing_support::SameSequence, actual, expected)
