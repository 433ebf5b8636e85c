/* What the test programs write to standard output, without a C runtime. */
#ifndef PUT_H
#define PUT_H

static ULONG length(const char *s)
{
    ULONG n = 0;
    while (s[n])
        ++n;
    return n;
}

static void put(const char *s)
{
    ULONG n;
    DosWrite(1, (PVOID)s, length(s), &n);
}

static void putNumber(ULONG v)
{
    char buf[12];
    int i = 11;
    buf[i] = 0;
    do {
        buf[--i] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    put(buf + i);
}

static void putHex(ULONG v)
{
    char buf[9];
    int i;
    for (i = 7; i >= 0; --i, v >>= 4)
        buf[i] = "0123456789ABCDEF"[v & 15];
    buf[8] = 0;
    put(buf);
}

#endif
