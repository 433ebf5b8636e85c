// The resource compiler's lexer on arbitrary preprocessed text: it ends
// with a token stream or a script error, never a crash or a hang.
#include <cstdint>
#include <string>

#include "lexer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rc::Lexer lex(std::string((const char*)data, size), "fuzz.rc");
    try
    {
        for (int n = 0; n < 100000; ++n)
        {
            if (n % 7 == 3)
            {
                if (lex.rawWord().kind == rc::Tok::End)
                    break;
                continue;
            }
            if (lex.peek().kind == rc::Tok::End)
                break;
            lex.next();
        }
    }
    catch (const rc::Error&)
    {
    }
    return 0;
}
