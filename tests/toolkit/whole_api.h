/* The part of the OS/2 API that the toolkit checks compare: the base and
   PM selectors with the Workplace Shell, then MMPM/2. Included by
   layouts.cpp and by the checker's probes, for the toolkit's headers and
   for the host layer's alike. */
#define INCL_BASE
#define INCL_PM
#define INCL_WINWORKPLACE
#include <os2.h>
#if __has_include(<os2me.h>)
#define INCL_OS2MM
#include <os2me.h>
#else
#error "<os2me.h> is not in the include path"
#endif
