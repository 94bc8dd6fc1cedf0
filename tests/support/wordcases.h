#pragma once

// Words and text lines for conversion cases written in tests.

#include "tests/support/runhelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace divevavavozo::testing {

// The stamp line of a run by FakePlatform's clock for the base name demo.
inline const std::string Stamp = "'  File demo.bas  written 05-Mar-2015  14:07:09";

// n distinct plain instruction words starting at `first`.
inline std::vector<std::uint32_t> Words(int n, std::uint32_t first = 0x27BD0000)
{
    std::vector<std::uint32_t> words;
    for (int i = 0; i < n; ++i)
        words.push_back(first + static_cast<std::uint32_t>(i));
    return words;
}

inline std::vector<std::uint32_t> Concat(std::initializer_list<std::vector<std::uint32_t>> parts)
{
    std::vector<std::uint32_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A data line of the text.
inline std::string Line(const std::vector<std::string>& words)
{
    std::string line = "    ";
    for (const auto& word : words)
        line += word + " ";
    return line;
}

inline const std::string& OutputOf(const Converted& converted)
{
    EXPECT_TRUE(converted.Clipboard.has_value());
    static const std::string none;
    return converted.Clipboard ? *converted.Clipboard : none;
}

inline bool Mentions(const RunReport& report, const std::string& text)
{
    return std::any_of(report.Problems.begin(), report.Problems.end(),
                       [&](const Diagnostic& d) { return d.Text.find(text) != std::string::npos; });
}

} // namespace divevavavozo::testing
