/* Base types, handles and macros of the OS/2 API, shared by every other
   header. OS/2 is a 32-bit system: its integers keep their 32-bit widths here
   even where the host's long is 64 bits; only pointers widen on the host. */
#ifndef __OS2DEF__
#define __OS2DEF__
#define OS2DEF_INCLUDED

#ifndef RC_INVOKED
#include <stdint.h>
#include <stddef.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#ifndef NULL
#ifdef __cplusplus
#define NULL 0
#else
#define NULL ((void*)0)
#endif
#endif

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define FAR
#define NEAR

/* Calling-convention words: the system linkage of the OS/2 compilers means
   nothing to the host's compilers. */
#define APIENTRY
#define EXPENTRY

#define MAKEULONG(l, h) ((ULONG)(((USHORT)(l)) | ((ULONG)((USHORT)(h))) << 16))
#define MAKELONG(l, h) ((LONG)MAKEULONG(l, h))
#define MAKEUSHORT(l, h) (((USHORT)(l)) | ((USHORT)(h)) << 8)
#define MAKESHORT(l, h) ((SHORT)MAKEUSHORT(l, h))
#define LOUCHAR(w) ((UCHAR)(w))
#define HIUCHAR(w) ((UCHAR)(((USHORT)(w) >> 8) & 0xff))
#define LOBYTE(w) LOUCHAR(w)
#define HIBYTE(w) HIUCHAR(w)
#define LOUSHORT(l) ((USHORT)((ULONG)l))
#define HIUSHORT(l) ((USHORT)(((ULONG)(l) >> 16) & 0xffff))

#define NULLHANDLE ((LHANDLE)0)

/* Font attribute and metric flags (FATTRS, FONTMETRICS). */
#define FACESIZE 32

#define FATTR_SEL_ITALIC 0x0001
#define FATTR_SEL_UNDERSCORE 0x0002
#define FATTR_SEL_OUTLINE 0x0008
#define FATTR_SEL_STRIKEOUT 0x0010
#define FATTR_SEL_BOLD 0x0020
#define FATTR_TYPE_KERNING 0x0004
#define FATTR_TYPE_MBCS 0x0008
#define FATTR_TYPE_DBCS 0x0010
#define FATTR_TYPE_ANTIALIASED 0x0020
#define FATTR_FONTUSE_NOMIX 0x0002
#define FATTR_FONTUSE_OUTLINE 0x0004
#define FATTR_FONTUSE_TRANSFORMABLE 0x0008

#define FM_TYPE_FIXED 0x0001
#define FM_TYPE_LICENSED 0x0002
#define FM_TYPE_KERNING 0x0004
#define FM_TYPE_DBCS 0x0010
#define FM_TYPE_MBCS 0x0018
#define FM_DEFN_OUTLINE 0x0001
#define FM_DEFN_IFI 0x0002
#define FM_SEL_ITALIC 0x0001
#define FM_SEL_UNDERSCORE 0x0002
#define FM_SEL_OUTLINE 0x0008
#define FM_SEL_STRIKEOUT 0x0010
#define FM_SEL_BOLD 0x0020

#ifndef RC_INVOKED

typedef void VOID;
typedef char CHAR;
typedef int16_t SHORT;
typedef int32_t LONG;
typedef int32_t INT;

typedef uint32_t APIRET;
typedef unsigned char UCHAR, *PUCHAR;
typedef unsigned char BYTE, *PBYTE;
typedef uint16_t USHORT, *PUSHORT;
typedef uint32_t UINT, *PUINT;
typedef uint32_t ULONG, *PULONG;
typedef uint32_t LHANDLE;

/* Texts are byte strings in the process code page. */
typedef char* PSZ;
typedef char* PCH;
typedef const char* PCSZ;
typedef uint32_t BOOL, *PBOOL;
typedef uint32_t BOOL32, *PBOOL32;

typedef CHAR* PCHAR;
typedef SHORT* PSHORT;
typedef INT* PINT;
typedef LONG* PLONG;
typedef VOID* PVOID;
typedef PVOID* PPVOID;

typedef int(APIENTRY _PFN)();
typedef _PFN* PFN;

/* Handles are 32-bit numbers; 0 is never a valid handle. */
typedef LHANDLE HFILE, *PHFILE;
typedef LHANDLE HMODULE, *PHMODULE;
typedef LHANDLE PID, *PPID;
typedef LHANDLE TID, *PTID;
typedef LHANDLE HAB, *PHAB;
typedef LHANDLE HPS, *PHPS;
typedef LHANDLE HDC, *PHDC;
typedef LHANDLE HBITMAP, *PHBITMAP;
typedef LHANDLE HMF, *PHMF;
typedef LHANDLE HWND, *PHWND;
typedef LHANDLE HMQ, *PHMQ;
typedef LHANDLE HPOINTER;
typedef ULONG HEV, *PHEV;

typedef LONG COLOR, *PCOLOR;
typedef LONG FIXED, *PFIXED;

/* Message parameters and results carry pointers as well as numbers. */
typedef VOID *MPARAM, **PMPARAM;
typedef VOID *MRESULT, **PMRESULT;

typedef CHAR STR8[8];
typedef STR8* PSTR8;
typedef PSZ* PDEVOPENDATA;

#endif /* RC_INVOKED */

#ifdef __cplusplus
}
#endif

#endif /* __OS2DEF__ */
