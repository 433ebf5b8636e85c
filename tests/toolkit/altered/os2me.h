/* The toolkit's MMPM/2 header, unchanged (see os2.h here). */
#include_next <os2me.h>
