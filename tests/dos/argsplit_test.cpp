// The argument splitter on its own: the C runtime's rules case by case, and
// a round trip: any words, quoted by those rules, split back into themselves.
#include <gtest/gtest.h>
#include <random>

#include "argsplit.h"

namespace
{
using Words = std::vector<std::string>;

struct SplitCase
{
    const char* text;
    int codePage;
    Words words;
};

class Split : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(Split, Words) { EXPECT_EQ(dos::splitArguments(GetParam().text, GetParam().codePage), GetParam().words); }

INSTANTIATE_TEST_SUITE_P(
    Table, Split,
    ::testing::Values(SplitCase{"", 437, {}}, SplitCase{" \t ", 437, {}}, SplitCase{"a  b\tc", 437, {"a", "b", "c"}},
                      SplitCase{"\"a b\" c", 437, {"a b", "c"}}, SplitCase{"a\"b c\"d", 437, {"ab cd"}},
                      SplitCase{"\"\"", 437, {""}}, SplitCase{"\"unclosed tail", 437, {"unclosed tail"}},
                      SplitCase{"C:\\TEMP\\ x", 437, {"C:\\TEMP\\", "x"}},       // backslashes alone stay
                      SplitCase{"a\\\\\"b c\"", 437, {"a\\b c"}},                // 2 + quote: 1 and grouping
                      SplitCase{"a\\\"b c", 437, {"a\"b", "c"}},                 // 1 + quote: a literal quote
                      SplitCase{"a\\\\\\\"b", 437, {"a\\\"b"}},                  // 3 + quote: 1 and a quote
                      SplitCase{"\"-xC:\\TEMP\\\\\"", 437, {"-xC:\\TEMP\\"}},     // a folder in quotes
                      SplitCase{"\x81\\\" x\"", 437, {"\x81\"", "x"}},             // 437: 0x81 is a letter
                      SplitCase{"\x81\\\" x\"", 932, {"\x81\\ x"}},               // 932: 0x81 0x5C is one character
                      SplitCase{"\x81\"a b\"", 936, {"\x81\"a", "b"}},            // lead byte takes the quote
                      SplitCase{"x\x81", 932, {"x\x81"}}),                        // a lead byte at the end
    [](const auto& info) { return "Case" + std::to_string(info.index); });


TEST(SplitRoundTrip, AnyWordsSurviveQuoting)
{
    std::mt19937 rng(20261218);
    const std::string alphabet = "ab \t\\\"\\\\\"x\xe9";
    for (int round = 0; round < 2000; ++round) {
        Words words(rng() % 5);
        std::string text;
        for (std::string& w : words) {
            size_t len = rng() % 8;
            for (size_t i = 0; i < len; ++i)
                w += alphabet[rng() % alphabet.size()];
            text += (rng() % 2 ? " " : "\t") + dos::quoteArgument(w);
        }
        ASSERT_EQ(dos::splitArguments(text, 437), words) << text;
    }
}
} // namespace
