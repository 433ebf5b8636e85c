/* The multimedia extensions (MMPM/2). Define INCL_OS2MM (or INCL_MCIOS2)
   before including it for the media control interface. */
#ifndef OS2ME_INCLUDED
#define OS2ME_INCLUDED

#ifdef INCL_OS2MM
#define INCL_MCIOS2
#define INCL_MMIOOS2
#endif

#include <meerror.h>

#ifdef INCL_MCIOS2
#include <mcios2.h>
#endif

#endif /* OS2ME_INCLUDED */
