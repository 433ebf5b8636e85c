/*
 * Walks and copies NUL-terminated text in buffers the caller owns; nothing is allocated and no
 * state is kept. The writing functions build on each other: StrAppend finds the end and lets
 * StrCopy write there, while StrCopyBounded empties the buffer and leaves the rest to
 * StrAppendBounded.
 */
#define INCL_WIN
#include <os2.h>

#include "strutil.h"

char* StrCopy(char* dest, const char* src)
{
    if (!dest || !src)
        return 0;
    char* d = dest;
    while ((*d++ = *src++) != 0)
    {
    }
    return dest;
}

char* StrAppend(char* dest, const char* src)
{
    if (!dest || !src)
        return 0;
    StrCopy(dest + StrLength(dest), src);
    return dest;
}

int StrCompare(const char* a, const char* b)
{
    if (!a || !b)
        return 0;
    while (*a && *a == *b)
    {
        a++;
        b++;
    }
    return (int)(unsigned char)*a - (int)(unsigned char)*b;
}

static int FoldCase(unsigned char c)
{
    // Folds ASCII letters only; bytes from 0x80 up compare as they are.
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

int StrCompareNoCase(const char* a, const char* b)
{
    if (!a || !b)
        return 0;
    // Testing the end of a is enough, since a shorter b shows its NUL as a mismatch.
    while (*a && FoldCase((unsigned char)*a) == FoldCase((unsigned char)*b))
    {
        a++;
        b++;
    }
    return FoldCase((unsigned char)*a) - FoldCase((unsigned char)*b);
}

ULONG StrLength(const char* text)
{
    if (!text)
        return 0;
    ULONG n = 0;
    while (text[n])
        n++;
    return n;
}

int StrCopyBounded(char* dest, ULONG size, const char* src)
{
    if (!dest || size == 0)
        return 0;
    // Done before the append, so a null src still leaves an empty string.
    dest[0] = 0;
    return StrAppendBounded(dest, size, src);
}

int StrAppendBounded(char* dest, ULONG size, const char* src)
{
    if (!dest || size == 0 || !src)
        return 0;
    ULONG n = 0;
    while (n < size && dest[n])
        n++;
    if (n == size) // not terminated within the buffer: terminate, report a cut
    {
        dest[size - 1] = 0;
        return 0;
    }
    // Keeps a byte for the NUL: with size 4, "abcde" is stored as "abc" and the result is 0.
    while (*src && n + 1 < size)
        dest[n++] = *src++;
    dest[n] = 0;
    return *src == 0;
}

const char* StrNextChar(HAB hab, const char* p)
{
    if (*p == 0)
        return p;
    const char* next = WinNextChar(hab, 0, 0, p);
    if (!next || next <= p)
        return p + 1;
    // a lead byte at the very end of the text must not take the NUL with it
    for (const char* q = p + 1; q < next; q++)
        if (*q == 0)
            return q;
    return next;
}

LONG ParseDecimal(const char* text)
{
    if (!text)
        return 0;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        text++;
    int negative = 0;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    ULONG value = 0;
    // Unsigned arithmetic makes overflow wrap instead of being undefined.
    while (*text >= '0' && *text <= '9')
        value = value * 10u + (ULONG)(*text++ - '0');
    return (LONG)(negative ? 0u - value : value);
}
