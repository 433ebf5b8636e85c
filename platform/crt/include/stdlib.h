/* <stdlib.h> of the machine's C runtime: the C library's declarations and
   the OS/2 runtime's own additions. atoi is the runtime's (32-bit
   arithmetic), so the C library's inline version of it is kept out. */
#ifndef QM_CRT_STDLIB_H
#define QM_CRT_STDLIB_H

#ifdef __USE_EXTERN_INLINES
#define QM_CRT_EXTERN_INLINES
#undef __USE_EXTERN_INLINES
#endif
#include_next <stdlib.h>
#ifdef QM_CRT_EXTERN_INLINES
#define __USE_EXTERN_INLINES 1
#undef QM_CRT_EXTERN_INLINES
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Radix 10 is signed; any other radix (2..36) writes the value's 32 bits
   unsigned, in lower-case digits. Returns buf. */
char* itoa(int value, char* buf, int radix);

#ifdef __cplusplus
}
#endif

#endif
