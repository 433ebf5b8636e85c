// The resource compiler's lexer on line markers: tokens keep the place the
// markers give, and line numbers stay within what the preprocessor allows.
#include <gtest/gtest.h>

#include <climits>

#include "lexer.h"

namespace
{

TEST(RcLexer, LineMarkersGiveEachTokenItsPlace)
{
    rc::Lexer lex("# 12 \"a.rc\"\nX\n#line 40 \"b.h\" 2\n\nY\n", "start.rc");
    rc::Token x = lex.next();
    EXPECT_EQ(x.text, "X");
    EXPECT_EQ(x.file, "a.rc");
    EXPECT_EQ(x.line, 12);
    rc::Token y = lex.next();
    EXPECT_EQ(y.text, "Y");
    EXPECT_EQ(y.file, "b.h");
    EXPECT_EQ(y.line, 41);
}

TEST(RcLexer, LineNumbersBeyondTheLargestAreRefused)
{
    rc::Lexer big("# 99999999999999999999 \"x\"\nX\n", "s.rc");
    EXPECT_THROW(big.next(), rc::Error);
    rc::Lexer over("#line 2147483648 \"x\"\nX\n", "s.rc");
    EXPECT_THROW(over.next(), rc::Error);
    // The largest is taken, and the lines after it do not count beyond it.
    rc::Lexer last("# 2147483647 \"x\"\nX\n\n\nY\n", "s.rc");
    EXPECT_EQ(last.next().line, INT_MAX);
    EXPECT_EQ(last.next().line, INT_MAX);
}

} // namespace
