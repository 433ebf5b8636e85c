// Every line of a logo description file, whatever its bytes, gives an item
// whose texts stay inside their buffers and are terminated.
#define INCL_BASE
#define INCL_PM
#define INCL_WINWORKPLACE
#include <os2.h>
#define INCL_OS2MM
#include <os2me.h>


#include "launcher_state.h"
#include "logo_desc.h"
#include "memory.h"
#include "strutil.h"

#include <string.h>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_launcher.hab = WinInitialize(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LogoLineList* lines = (LogoLineList*)MemAlloc(sizeof(LogoLineList));
    if (!lines)
        return 0;
    // Lines as the reader makes them: at most 144 bytes, no NUL inside.
    size_t at = 0;
    while (at < size)
    {
        char text[LOGO_LINE_SIZE];
        size_t n = 0;
        while (at < size && n < LOGO_LINE_SIZE - 1 && data[at] != '\n')
        {
            text[n++] = data[at] ? (char)data[at] : ' ';
            at++;
        }
        at++;
        text[n] = 0;
        if (!AppendLogoLine(lines, text))
            break;
    }
    LogoItemList* items = BuildLogoItems(lines);
    for (LogoItem* item = items ? items->first : 0; item; item = item->next)
    {
        if (memchr(item->text, 0, sizeof item->text) == 0 || memchr(item->faceName, 0, sizeof item->faceName) == 0)
            __builtin_trap();
        if (item->type < LOGO_ITEM_TEXT || item->type > LOGO_ITEM_RAISED)
            __builtin_trap();
    }
    ReleaseLogoItems(items);
    return 0;
}
