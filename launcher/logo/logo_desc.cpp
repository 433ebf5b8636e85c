/*
 * Turns the logo description, a text file, into a linked list of items, one for each line read.
 * ReadLogoDescription first collects the lines, then BuildLogoItems parses them in file order and
 * frees the line list. ParseLogoLine sorts a line by its first token into font line, directive or
 * plain text; the parsers share NextLogoToken and pass its position along. The raised setting is
 * kept outside the items, in raisedText, and so applies to the description as a whole.
 */
#define INCL_BASE
#define INCL_WIN
#include <os2.h>

#include <stdio.h>
#include <stdlib.h>

#include "logo_desc.h"

#include "cmdline.h"
#include "logo_state.h"
#include "memory.h"
#include "strutil.h"

LONG raisedText;

// A blank is no delimiter and stays in the token: "#text=0,0,0" sets a colour, but in "#
// text=0,0,0" the keyword is " text" and the line is ignored.
static BOOL IsDelimiter(char c)
{
    return c == '>' || c == '<' || c == '=' || c == '#' || c == ',';
}

// Appends the whole character [p, next) to `dest` of `size` bytes; FALSE,
// appending nothing, when it does not fit. Over-long texts and tokens are cut
// after their last whole character that fits, so a double-byte character is
// never split.
static BOOL AppendWhole(char* dest, ULONG* length, ULONG size, const char* p, const char* next)
{
    ULONG n = (ULONG)(next - p);
    // The >= keeps one byte for the NUL: with size 32 and length 30, a double-byte character no
    // longer fits.
    if (*length + n >= size)
        return FALSE;
    for (ULONG i = 0; i < n; i++)
        dest[(*length)++] = p[i];
    dest[*length] = 0;
    return TRUE;
}

static void CopyText(char* dest, ULONG size, const char* text)
{
    ULONG length = 0;
    dest[0] = 0;
    for (const char* p = text; *p; p = NextChar(p))
        if (!AppendWhole(dest, &length, size, p, NextChar(p)))
            break;
}

// Returns TRUE when the token reaches the end of the line, but FALSE for a delimiter even if it is
// the last character. "<Helv,12>Hi" gives "<", "Helv", ",", "12", ">" and moves the position to 1,
// 5, 6, 8 and 9. At the end of the line the token is empty and the position stays.
BOOL NextLogoToken(const char* line, char* token, ULONG* position)
{
    const char* p = line + *position;
    ULONG length = 0;
    token[0] = 0;
    if (*p && IsDelimiter(*p))
    {
        token[0] = *p;
        token[1] = 0;
        *position += 1;
        return FALSE;
    }
    // A run longer than the token buffer is cut, but the position still
    // moves past the whole run: the rest is not taken for the next token.
    BOOL full = FALSE;
    while (*p && !IsDelimiter(*p))
    {
        const char* next = NextChar(p);
        if (!full)
            full = !AppendWhole(token, &length, LOGO_TOKEN_SIZE, p, next);
        p = next;
    }
    *position = (ULONG)(p - line);
    return *p == 0;
}

// Reads red, green and blue with one delimiter of any kind between them: "255,128,0" gives
// 0xFF8000. A line that ends before the second separator gives the default. Only the low eight
// bits of a number count, so 256 becomes 0.
ULONG ParseLogoColor(const char* line, ULONG* position, ULONG defaultColor)
{
    char token[LOGO_TOKEN_SIZE];
    if (NextLogoToken(line, token, position))
        return defaultColor;
    LONG red = ParseDecimal(token);
    if (NextLogoToken(line, token, position))
        return defaultColor;
    if (NextLogoToken(line, token, position))
        return defaultColor;
    LONG green = ParseDecimal(token);
    if (NextLogoToken(line, token, position))
        return defaultColor;
    NextLogoToken(line, token, position);
    LONG blue = ParseDecimal(token);
    return ((ULONG)red & 0xFF) << 16 | ((ULONG)green & 0xFF) << 8 | ((ULONG)blue & 0xFF);
}

void ParseLogoDirective(LogoItem* item, const char* line)
{
    char token[LOGO_TOKEN_SIZE];
    ULONG position = 0;
    // An unknown keyword keeps this type, so its line still yields an item but is not taken for
    // text.
    item->type = LOGO_ITEM_IGNORED;
    item->backColor = 0xFFFFFF;
    item->textColor = 0;

    NextLogoToken(line, token, &position); // the "#"
    NextLogoToken(line, token, &position); // the keyword
    if (StrCompareNoCase(token, "background") == 0)
    {
        NextLogoToken(line, token, &position); // the separator
        item->type = LOGO_ITEM_BACKGROUND;
        item->backColor = ParseLogoColor(line, &position, 0xFFFFFF);
    }
    else if (StrCompareNoCase(token, "text") == 0)
    {
        NextLogoToken(line, token, &position);
        item->type = LOGO_ITEM_TEXTCOLOR;
        item->textColor = ParseLogoColor(line, &position, 0);
    }
    else if (StrCompareNoCase(token, "raised") == 0)
    {
        item->type = LOGO_ITEM_RAISED;
        raisedText = 1;
    }
}

void ParseLogoLine(LogoItem* item, const char* line)
{
    char token[LOGO_TOKEN_SIZE];
    ULONG position = 0;

    // Plain text is copied from the start of the line, not from the position, so delimiters inside
    // it such as the "=" in "a=b" are kept.
    if (NextLogoToken(line, token, &position) || token[0] != '<')
    {
        if (StrCompare(token, "#") == 0)
            ParseLogoDirective(item, line);
        else
            CopyText(item->text, LOGO_TEXT_SIZE, line);
        return;
    }
    // <face,height>text: every missing piece leaves an empty text line.
    BOOL end = NextLogoToken(line, token, &position);
    CopyText(item->faceName, LOGO_FACE_SIZE, token);
    if (end)
        return;
    if (NextLogoToken(line, token, &position) || StrCompare(token, ",") != 0)
        return;
    end = NextLogoToken(line, token, &position);
    item->fontHeight = ParseDecimal(token);
    if (end)
        return;
    NextLogoToken(line, token, &position);
    if (token[0] != '>')
        return;
    CopyText(item->text, LOGO_TEXT_SIZE, line + position);
}

// The next link is not set here: the list relies on MemAlloc returning zeroed memory. A height of
// -1 remains on lines that name no font.
static void InitLogoItem(LogoItem* item)
{
    item->type = LOGO_ITEM_TEXT;
    item->text[0] = 0;
    item->faceName[0] = 0;
    item->fontHeight = -1;
}

void ReleaseLogoItems(LogoItemList* items)
{
    if (!items)
        return;
    LogoItem* item = items->first;
    while (item)
    {
        LogoItem* next = item->next;
        MemFree(item);
        item = next;
    }
    MemFree(items);
}

void ReleaseLogoLines(LogoLineList* lines)
{
    if (!lines)
        return;
    LogoLine* line = lines->first;
    while (line)
    {
        LogoLine* next = line->next;
        MemFree(line);
        line = next;
    }
    MemFree(lines);
}

// Takes over the line list and frees it on every path, failures included; the caller must not use
// it afterwards.
LogoItemList* BuildLogoItems(LogoLineList* lines)
{
    LogoItemList* items = (LogoItemList*)MemAlloc(sizeof(LogoItemList));
    if (!items)
    {
        ReleaseLogoLines(lines);
        return 0;
    }
    for (LogoLine* line = lines->first; line; line = line->next)
    {
        LogoItem* item = (LogoItem*)MemAlloc(sizeof(LogoItem));
        if (!item)
        {
            ReleaseLogoItems(items);
            ReleaseLogoLines(lines);
            return 0;
        }
        InitLogoItem(item);
        ParseLogoLine(item, line->text);
        if (items->last)
            items->last->next = item;
        else
            items->first = item;
        items->last = item;
    }
    ReleaseLogoLines(lines);
    return items;
}

// On failure the list is unchanged and still belongs to the caller.
int AppendLogoLine(LogoLineList* lines, const char* text)
{
    LogoLine* line = (LogoLine*)MemAlloc(sizeof(LogoLine));
    if (!line)
        return 0;
    StrCopyBounded(line->text, sizeof line->text, text);
    if (lines->last)
        lines->last->next = line;
    else
        lines->first = line;
    lines->last = line;
    return 1;
}

static FILE* OpenLogoDescription(void)
{
    char path[LOGO_PATH_SIZE];
    FILE* file = 0;
    if (BuildLogoFilePath(path, "setup.lgo"))
        file = fopen(path, "r");
    // Tried only when setup.lgo could not be opened, so setup.lgo wins where both exist.
    if (!file && BuildLogoFilePath(path, "install.lgo"))
        file = fopen(path, "r");
    return file;
}

// 0 means no file or no memory; an empty file gives a list without items. The caller frees the
// result with ReleaseLogoItems.
LogoItemList* ReadLogoDescription(void)
{
    // Parsing only ever sets this flag, so without the reset an earlier description's setting
    // would carry over.
    raisedText = 0;
    FILE* file = OpenLogoDescription();
    if (!file)
        return 0;
    LogoLineList* lines = (LogoLineList*)MemAlloc(sizeof(LogoLineList));
    if (!lines)
    {
        fclose(file);
        return 0;
    }
    char buffer[LOGO_LINE_SIZE];
    while (fgets(buffer, sizeof buffer, file))
    {
        // A longer line arrives in pieces, each a line of its own.
        for (char* p = buffer; *p; p++)
            if (*p == '\r' || *p == '\n')
            {
                *p = 0;
                break;
            }
        // An empty line becomes one blank, so its item has text, unlike that of an incomplete font
        // line.
        if (buffer[0] == 0)
            StrCopy(buffer, " ");
        if (!AppendLogoLine(lines, buffer))
        {
            fclose(file);
            ReleaseLogoLines(lines);
            return 0;
        }
    }
    fclose(file);
    return BuildLogoItems(lines);
}
