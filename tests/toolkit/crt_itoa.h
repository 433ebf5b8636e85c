/* Forced into each program source compiled against the toolkit: the OS/2
   compilers' <stdlib.h> declares itoa, the host's C library does not. */
#ifdef __cplusplus
extern "C"
#endif
    char*
    itoa(int value, char* buffer, int radix);
