// The launcher's small string services: null-safe copies, appends,
// comparisons and lengths, bounded forms that never overrun a buffer,
// stepping by whole characters, and the decimal number reading used on
// string resources and logo files.
#pragma once

#include <os2.h>

// Like their standard counterparts; a null argument makes them do nothing
// and return null (copy, append) or 0 (compare: "equal"; length).
char* StrCopy(char* dest, const char* src);
char* StrAppend(char* dest, const char* src);
int StrCompare(const char* a, const char* b);
int StrCompareNoCase(const char* a, const char* b);
ULONG StrLength(const char* text);

// Copy into / append to a buffer of `size` bytes. The result is always
// NUL-terminated; text that does not fit is cut at the byte boundary.
// Returns 1 when everything fit, 0 when the text was cut or an argument is
// null (a null destination is left alone).
int StrCopyBounded(char* dest, ULONG size, const char* src);
int StrAppendBounded(char* dest, ULONG size, const char* src);

// The character after the one at `p`, whole (both bytes of a double-byte
// character), in the queue's code page, as WinNextChar steps with `hab`;
// never steps past the terminating NUL, and always steps at least one byte
// before it.
const char* StrNextChar(HAB hab, const char* p);

// Decimal integer: leading white space skipped, an optional '+' or '-',
// then digits up to the first character that is not one; 0 when no digit
// follows (or for null). Values beyond 32 bits wrap as on the 32-bit system.
LONG ParseDecimal(const char* text);
