/* The checker's own test: the toolkit's headers (next on the include
   path) with three constants changed, one of each kind the comparison
   knows; the constants check must report these three and no other. */
#define _System
#define _Far16
#define _Pascal
#define _Cdecl
#define _Seg16
#define _Packed
#define __declspec(x)
#include_next <os2.h>

#undef SV_CXBORDER
#define SV_CXBORDER 4
#undef WC_FRAME
#define WC_FRAME ((PSZ)0xffff0002L)
#undef EXPENTRY
#define EXPENTRY _Optlink
