/* The Presentation Manager window services: anchor blocks, message queues,
   windows and classes, frames, dialogs and their controls, message boxes,
   pointers, timers, system values and character stepping. */
#ifndef INCL_WININCLUDED
#define INCL_WININCLUDED

#ifdef __cplusplus
extern "C" {
#endif

#ifdef INCL_WIN
#define INCL_WINACCELERATORS
#define INCL_WINATOM
#define INCL_WINBUTTONS
#define INCL_WINCLIPBOARD
#define INCL_WINCOUNTRY
#define INCL_WINCURSORS
#define INCL_WINDDE
#define INCL_WINDIALOGS
#define INCL_WINDESKTOP
#define INCL_WINENTRYFIELDS
#define INCL_WINERRORS
#define INCL_WINFRAMECTLS
#define INCL_WINFRAMEMGR
#define INCL_WINHELP
#define INCL_WINHOOKS
#define INCL_WININPUT
#define INCL_WINLISTBOXES
#define INCL_WINLOAD
#define INCL_WINMENUS
#define INCL_WINMESSAGEMGR
#define INCL_WINMLE
#define INCL_WINPALETTE
#define INCL_WINPOINTERS
#define INCL_WINPROGRAMLIST
#define INCL_WINRECTANGLES
#define INCL_WINSCROLLBARS
#define INCL_WINSEI
#define INCL_WINSHELLDATA
#define INCL_WINSTATICS
#define INCL_WINSTDDLGS
#define INCL_WINSWITCHLIST
#define INCL_WINSYS
#define INCL_WINTIMER
#define INCL_WINTRACKRECT
#define INCL_WINTYPES
#define INCL_WINWINDOWMGR
#define INCL_WINTHUNKAPI
#else
#ifdef RC_INVOKED
/* What resource scripts use, without a selector of their own. */
#define INCL_WINACCELERATORS
#define INCL_WINBUTTONS
#define INCL_WINDIALOGS
#define INCL_WINENTRYFIELDS
#define INCL_WINFRAMECTLS
#define INCL_WINFRAMEMGR
#define INCL_WINHELP
#define INCL_WININPUT
#define INCL_WINLISTBOXES
#define INCL_WINMENUS
#define INCL_WINMESSAGEMGR
#define INCL_WINMLE
#define INCL_WINPOINTERS
#define INCL_WINSCROLLBARS
#define INCL_WINSTATICS
#define INCL_WINSTDDLGS
#define INCL_WINSYS
#endif
#endif

#ifdef INCL_ERRORS
#define INCL_WINERRORS
#endif

/* Message parameters and results. A number travels in the low 32 bits of
   the pointer-sized value. */
#define MPVOID ((MPARAM)0)
/* Carries the full width of a pointer. Read it back with PVOIDFROMMP; LONGFROMMP keeps the low 32
   bits and would cut a 64-bit pointer short. */
#define MPFROMP(p) ((MPARAM)(VOID*)(p))
#define MPFROMHWND(hwnd) ((MPARAM)(uintptr_t)(HWND)(hwnd))
#define MPFROMCHAR(ch) ((MPARAM)(uintptr_t)(USHORT)(ch))
/* The cast to USHORT stops sign extension: -1 travels as 0xFFFF and leaves the upper half 0. The
   receiver must cast SHORT1FROMMP's result to SHORT to see -1 again. */
#define MPFROMSHORT(s) ((MPARAM)(uintptr_t)(USHORT)(s))
/* s1 goes into the low half and s2 into the high half: MPFROM2SHORT(3, 5) is 0x00050003, from
   which SHORT1FROMMP gives 3 and SHORT2FROMMP gives 5. */
#define MPFROM2SHORT(s1, s2) ((MPARAM)(uintptr_t)(ULONG)MAKELONG(s1, s2))
#define MPFROMLONG(l) ((MPARAM)(uintptr_t)(ULONG)(l))
#define PVOIDFROMMP(mp) ((VOID*)(mp))
#define HWNDFROMMP(mp) ((HWND)(uintptr_t)(mp))
#define CHAR1FROMMP(mp) ((UCHAR)(uintptr_t)(mp))
#define SHORT1FROMMP(mp) ((USHORT)(ULONG)(uintptr_t)(mp))
#define SHORT2FROMMP(mp) ((USHORT)((ULONG)(uintptr_t)(mp) >> 16))
/* The result is unsigned, so a negative number sent with MPFROMLONG needs a cast to LONG before it
   is compared: -1 arrives as 0xFFFFFFFF. */
#define LONGFROMMP(mp) ((ULONG)(uintptr_t)(mp))
#define MRFROMP(p) ((MRESULT)(VOID*)(p))
#define MRFROMSHORT(s) ((MRESULT)(uintptr_t)(USHORT)(s))
#define MRFROM2SHORT(s1, s2) ((MRESULT)(uintptr_t)(ULONG)MAKELONG(s1, s2))
#define MRFROMLONG(l) ((MRESULT)(uintptr_t)(ULONG)(l))
#define PVOIDFROMMR(mr) ((VOID*)(mr))
#define SHORT1FROMMR(mr) ((USHORT)((ULONG)(uintptr_t)(mr)))
#define SHORT2FROMMR(mr) ((USHORT)((ULONG)(uintptr_t)(mr) >> 16))
#define LONGFROMMR(mr) ((ULONG)(uintptr_t)(mr))

#define HWND_DESKTOP (HWND)1
#define HWND_OBJECT (HWND)2
/* HWND_TOP and HWND_BOTTOM are places in the z-order for the hwndInsertBehind arguments, not
   windows to send messages to. */
#define HWND_TOP (HWND)3
#define HWND_BOTTOM (HWND)4

/* Predefined window classes: numbers tagged with 0xFFFF in the high half,
   which no real string pointer can be. */
#define WC_FRAME ((PSZ)0xffff0001)
/* Code that receives a class name must test for these values before reading it as a string, since
   they point at no memory. */
#define WC_COMBOBOX ((PSZ)0xffff0002)
#define WC_BUTTON ((PSZ)0xffff0003)
#define WC_MENU ((PSZ)0xffff0004)
#define WC_STATIC ((PSZ)0xffff0005)
#define WC_ENTRYFIELD ((PSZ)0xffff0006)
#define WC_LISTBOX ((PSZ)0xffff0007)
#define WC_SCROLLBAR ((PSZ)0xffff0008)
#define WC_TITLEBAR ((PSZ)0xffff0009)

/* Window styles */
#define WS_VISIBLE 0x80000000
#define WS_DISABLED 0x40000000
#define WS_CLIPCHILDREN 0x20000000
#define WS_CLIPSIBLINGS 0x10000000
#define WS_PARENTCLIP 0x08000000
#define WS_SAVEBITS 0x04000000
#define WS_SYNCPAINT 0x02000000
/* Window styles start at this bit and leave the low 16 bits of the style to the window class. The
   same low bit thus means different things to a button, an entry field and a frame. */
#define WS_GROUP 0x00010000
#define WS_TABSTOP 0x00020000

/* Class styles */
#define CS_MOVENOTIFY 0x00000001
#define CS_SIZEREDRAW 0x00000004
#define CS_HITTEST 0x00000008
#define CS_PUBLIC 0x00000010
#define CS_FRAME 0x00000020
/* From here on the values equal those of the WS_* styles with the same endings, for example
   0x20000000 for both CS_CLIPCHILDREN and WS_CLIPCHILDREN. Keep the two sets in step. */
#define CS_SYNCPAINT 0x02000000
#define CS_SAVEBITS 0x04000000
#define CS_PARENTCLIP 0x08000000
#define CS_CLIPSIBLINGS 0x10000000
#define CS_CLIPCHILDREN 0x20000000

#ifndef RC_INVOKED
/* A window procedure gets the window, the message number and two parameters whose meaning depends
   on the message. It passes on what it does not handle to WinDefWindowProc, or to WinDefDlgProc in
   a dialog. */
typedef MRESULT(APIENTRY FNWP)(HWND, ULONG, MPARAM, MPARAM);
typedef FNWP* PFNWP;

typedef struct _POINTL
{
    /* x grows to the right and y grows upwards, from an origin at the bottom left. */
    LONG x;
    LONG y;
} POINTL, *PPOINTL;

typedef struct _RECTL
{
    /* The bottom edge comes before the top one, so the record reads as two points, bottom left and
       top right. The right and top edges lie outside: {10, 20, 110, 70} covers 100 by 50 pels. */
    LONG xLeft;
    LONG yBottom;
    LONG xRight;
    LONG yTop;
} RECTL, *PRECTL;

typedef struct _FATTRS
{
    /* The length to store is the sum of the members: 24 bytes of numbers and a 32-byte face name
       make 56. */
    USHORT usRecordLength; /* 56 */
    USHORT fsSelection;    /* FATTR_SEL_* */
    LONG lMatch;           /* a FONTMETRICS lMatch picks that exact font; 0 = by the fields */
    CHAR szFacename[FACESIZE];
    USHORT idRegistry;
    USHORT usCodePage; /* 0 = the process code page */
    LONG lMaxBaselineExt;
    LONG lAveCharWidth;
    USHORT fsType;    /* FATTR_TYPE_* */
    USHORT fsFontUse; /* FATTR_FONTUSE_* */
} FATTRS, *PFATTRS;

typedef struct _PANOSE
{
    BYTE bFamilyType;
    BYTE bSerifStyle;
    BYTE bWeight;
    BYTE bProportion;
    BYTE bContrast;
    BYTE bStrokeVariation;
    BYTE bArmStyle;
    BYTE bLetterform;
    BYTE bMidline;
    BYTE bXHeight;
    BYTE fbPassedISO;
    BYTE fbFailedISO;
} PANOSE, *PPANOSE;

typedef struct _FONTMETRICS
{
    CHAR szFamilyname[FACESIZE];
    CHAR szFacename[FACESIZE];
    USHORT idRegistry;
    USHORT usCodePage;
    LONG lEmHeight;
    LONG lXHeight;
    LONG lMaxAscender;
    LONG lMaxDescender;
    LONG lLowerCaseAscent;
    LONG lLowerCaseDescent;
    LONG lInternalLeading;
    LONG lExternalLeading;
    LONG lAveCharWidth;
    LONG lMaxCharInc;
    LONG lEmInc;
    LONG lMaxBaselineExt; /* lMaxAscender + lMaxDescender: the pel height of the font */
    SHORT sCharSlope;
    SHORT sInlineDir;
    SHORT sCharRot;
    USHORT usWeightClass;
    USHORT usWidthClass;
    SHORT sXDeviceRes;
    SHORT sYDeviceRes;
    SHORT sFirstChar;
    SHORT sLastChar;
    SHORT sDefaultChar;
    SHORT sBreakChar;
    /* In tenths of a point: 120 means 12 point. */
    SHORT sNominalPointSize; /* decipoints */
    SHORT sMinimumPointSize;
    SHORT sMaximumPointSize;
    USHORT fsType;
    USHORT fsDefn;
    USHORT fsSelection;
    USHORT fsCapabilities;
    LONG lSubscriptXSize;
    LONG lSubscriptYSize;
    LONG lSubscriptXOffset;
    LONG lSubscriptYOffset;
    LONG lSuperscriptXSize;
    LONG lSuperscriptYSize;
    LONG lSuperscriptXOffset;
    LONG lSuperscriptYOffset;
    LONG lUnderscoreSize;
    LONG lUnderscorePosition;
    LONG lStrikeoutSize;
    LONG lStrikeoutPosition;
    SHORT sKerningPairs;
    SHORT sFamilyClass;
    LONG lMatch; /* identifies this font for FATTRS.lMatch */
    LONG FamilyNameAtom;
    LONG FaceNameAtom;
    PANOSE panose;
} FONTMETRICS, *PFONTMETRICS;
#endif

/* ---- Buttons ------------------------------------------------------------- */
#ifdef INCL_WINBUTTONS
#define BS_PUSHBUTTON 0
#define BS_CHECKBOX 1
#define BS_AUTOCHECKBOX 2
#define BS_RADIOBUTTON 3
#define BS_AUTORADIOBUTTON 4
#define BS_3STATE 5
#define BS_AUTO3STATE 6
#define BS_USERBUTTON 7
/* The primary style is a number, not a set of bits: BS_3STATE (5) contains the bits of BS_CHECKBOX
   (1) and BS_AUTORADIOBUTTON (4). Mask with this value, then compare for equality. */
#define BS_PRIMARYSTYLES 0x000F
#define BS_HELP 0x0100
#define BS_SYSCOMMAND 0x0200
#define BS_DEFAULT 0x0400
#define BS_NOPOINTERFOCUS 0x0800
#define BS_NOBORDER 0x1000
#define BS_NOCURSORSELECT 0x2000
#define BS_AUTOSIZE 0x4000

/* These codes arrive in WM_CONTROL, in the high half of mp1 with the control's id in the low half.
   An ordinary push button reports a click with WM_COMMAND instead. */
#define BN_CLICKED 1
#define BN_DBLCLICKED 2
#define BN_PAINT 3

#define BM_CLICK 0x0120
#define BM_QUERYCHECKINDEX 0x0121
#define BM_QUERYHILITE 0x0122
#define BM_SETHILITE 0x0123
#define BM_QUERYCHECK 0x0124
/* mp1 is 0 for unchecked, 1 for checked and 2 for the indeterminate state of a three-state button. */
#define BM_SETCHECK 0x0125
#define BM_SETDEFAULT 0x0126
#endif

/* ---- Windows ---------------------------------------------------------------- */
#if defined(INCL_WINWINDOWMGR) || !defined(INCL_NOCOMMON)
/* WinQueryWindow relations */
#define QW_NEXT 0
#define QW_PREV 1
#define QW_TOP 2
#define QW_BOTTOM 3
#define QW_OWNER 4
#define QW_PARENT 5

/* Window positions */
#define SWP_SIZE 0x0001
/* WinSetWindowPos uses an argument only when its flag is present: without SWP_MOVE x and y are
   ignored, without SWP_SIZE cx and cy, and without SWP_ZORDER hwndInsertBehind. */
#define SWP_MOVE 0x0002
#define SWP_ZORDER 0x0004
#define SWP_SHOW 0x0008
#define SWP_HIDE 0x0010
#define SWP_NOREDRAW 0x0020
#define SWP_NOADJUST 0x0040
#define SWP_ACTIVATE 0x0080
#define SWP_DEACTIVATE 0x0100

/* WinDrawText, and static-text styles in dialog templates */
#define DT_LEFT 0x00000000
/* With this flag WinDrawText draws nothing and shrinks the rectangle to the text's extent, so pass
   a copy if the original is needed later. */
#define DT_QUERYEXTENT 0x00000002
#define DT_UNDERSCORE 0x00000010
#define DT_STRIKEOUT 0x00000020
#define DT_TEXTATTRS 0x00000040
#define DT_EXTERNALLEADING 0x00000080
/* DT_LEFT and DT_TOP are 0 and cannot be tested as bits; they hold when neither of the other two
   alignments in their direction is set. In a static control these bits share the style with the
   SS_* type: SS_TEXT | DT_CENTER is 0x0101. */
#define DT_CENTER 0x00000100
#define DT_RIGHT 0x00000200
#define DT_TOP 0x00000000
#define DT_VCENTER 0x00000400
#define DT_BOTTOM 0x00000800
#define DT_HALFTONE 0x00001000
#define DT_MNEMONIC 0x00002000
/* One call draws one line, broken at a word. To draw a paragraph, advance the text by the returned
   count, lower yTop by the line height and call again until no characters are left; stop too if
   the count is 0, or the loop does not end. */
#define DT_WORDBREAK 0x00004000
#define DT_ERASERECT 0x00008000

/* WinDrawBitmap */
#define DBM_NORMAL 0x0000
#define DBM_INVERT 0x0001
#define DBM_HALFTONE 0x0002
#define DBM_STRETCH 0x0004
#define DBM_IMAGEATTRS 0x0008

/* WinDrawBorder */
#define DB_PATCOPY 0x0000
#define DB_PATINVERT 0x0001
#define DB_DESTINVERT 0x0002
#define DB_AREAMIXMODE 0x0003
#define DB_ROP 0x0007
#define DB_INTERIOR 0x0008
#define DB_AREAATTRS 0x0010
#define DB_STANDARD 0x0100
#define DB_DLGBORDER 0x0200

#ifndef RC_INVOKED
typedef struct _SWP
{
    /* The members run in the reverse order of WinSetWindowPos's arguments, with cy before cx and y
       before x. A positional initialiser must follow this order. */
    ULONG fl;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    HWND hwndInsertBehind;
    HWND hwnd;
    ULONG ulReserved1;
    ULONG ulReserved2;
} SWP, *PSWP;

/* A null hps asks for a presentation space from the system, and prclPaint receives the area to
   redraw. The call also marks that area as valid; a WM_PAINT handler that skips it would get the
   message again and again. Pair it with WinEndPaint. */
HPS APIENTRY WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint);
HWND APIENTRY WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x,
                              LONG y, LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind,
                              ULONG id, PVOID pCtlData, PVOID pPresParams);
MRESULT APIENTRY WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL APIENTRY WinDestroyWindow(HWND hwnd);
BOOL APIENTRY WinDrawBitmap(HPS hpsDst, HBITMAP hbm, PRECTL pwrcSrc, PPOINTL pptlDst, LONG clrFore,
                            LONG clrBack, ULONG fl);
BOOL APIENTRY WinDrawBorder(HPS hps, PRECTL prclWnd, LONG cx, LONG cy, LONG clrFore, LONG clrBack,
                            ULONG flCmd);
/* The number of characters drawn (DT_WORDBREAK: those that fitted). */
LONG APIENTRY WinDrawText(HPS hps, LONG cchText, PCH lpchText, PRECTL prcl, LONG clrFore,
                          LONG clrBack, ULONG flCmd);
BOOL APIENTRY WinEnableWindow(HWND hwnd, BOOL fEnable);
BOOL APIENTRY WinEndPaint(HPS hps);
BOOL APIENTRY WinFillRect(HPS hps, PRECTL prcl, LONG lColor);
/* Give the presentation space back with WinReleasePS; one from WinBeginPaint goes back through
   WinEndPaint. */
HPS APIENTRY WinGetPS(HWND hwnd);
/* The first window call of a thread. WinCreateMsgQueue follows with the returned anchor block, and
   the end goes the other way: destroy the windows, then the queue, then call WinTerminate. */
HAB APIENTRY WinInitialize(ULONG flOptions);
/* A null prcl stands for the whole window. The area is only marked here; painting follows through
   WM_PAINT, which WinUpdateWindow can bring forward. */
BOOL APIENTRY WinInvalidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren);
BOOL APIENTRY WinIsWindow(HAB hab, HWND hwnd);
BOOL APIENTRY WinIsWindowEnabled(HWND hwnd);
BOOL APIENTRY WinIsWindowVisible(HWND hwnd);
LONG APIENTRY WinLoadString(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer);
HAB APIENTRY WinQueryAnchorBlock(HWND hwnd);
HWND APIENTRY WinQueryWindow(HWND hwnd, LONG cmd);
BOOL APIENTRY WinQueryWindowPos(HWND hwnd, PSWP pswp);
BOOL APIENTRY WinQueryWindowRect(HWND hwnd, PRECTL prclDest);
/* cchBufferMax includes the terminating zero, so a buffer for the full text needs
   WinQueryWindowTextLength plus 1. */
LONG APIENTRY WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCH pchBuffer);
LONG APIENTRY WinQueryWindowTextLength(HWND hwnd);
/* cbWindowData reserves bytes in each window of the class for the window words. It must cover the
   highest offset used plus the size of the value there: a pointer at offset 0 needs sizeof(PVOID),
   which is 8 in a 64-bit program. */
BOOL APIENTRY WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle,
                               ULONG cbWindowData);
BOOL APIENTRY WinReleasePS(HPS hps);
BOOL APIENTRY WinSetActiveWindow(HWND hwndDesktop, HWND hwnd);
BOOL APIENTRY WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy,
                              ULONG fl);
BOOL APIENTRY WinSetWindowText(HWND hwnd, PCSZ pszText);
BOOL APIENTRY WinShowWindow(HWND hwnd, BOOL fShow);
BOOL APIENTRY WinTerminate(HAB hab);
BOOL APIENTRY WinUpdateWindow(HWND hwnd);
HWND APIENTRY WinWindowFromID(HWND hwndParent, ULONG id);
#endif
#endif

#ifdef INCL_WINWINDOWMGR
/* Window words: byte offsets into the class's window data, or these
   reserved indices. */
#define QWS_ID (-1)
/* Offset 0 of the window data, which exists only if the class reserved room for it. Offsets from 0
   up are counted in bytes, so a value stored after a pointer starts at sizeof(PVOID), not at 1. */
#define QWL_USER 0
#define QWL_STYLE (-2)

#ifndef RC_INVOKED
/* WM_CREATE: mp1 = control data, mp2 = PCREATESTRUCT. */
typedef struct _CREATESTRUCT
{
    /* The members run in the reverse order of WinCreateWindow's arguments. pszClass may hold one
       of the WC_* numbers instead of a string. */
    PVOID pPresParams;
    PVOID pCtlData;
    ULONG id;
    HWND hwndInsertBehind;
    HWND hwndOwner;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    ULONG flStyle;
    PSZ pszText;
    PSZ pszClass;
    HWND hwndParent;
} CREATESTRUCT, *PCREATESTRUCT;

HPS APIENTRY WinGetScreenPS(HWND hwndDesktop);
BOOL APIENTRY WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt);
HWND APIENTRY WinQueryActiveWindow(HWND hwndDesktop);
PVOID APIENTRY WinQueryWindowPtr(HWND hwnd, LONG index);
ULONG APIENTRY WinQueryWindowULong(HWND hwnd, LONG index);
BOOL APIENTRY WinSetWindowPtr(HWND hwnd, LONG index, PVOID p);
BOOL APIENTRY WinSetWindowULong(HWND hwnd, LONG index, ULONG ul);
/* Returns the previous procedure. Keep it and call it for messages the new one does not handle, or
   the control loses its own behaviour. */
PFNWP APIENTRY WinSubclassWindow(HWND hwnd, PFNWP pfnwp);
#endif
#endif

/* ---- Messages and queues ------------------------------------------------------- */
#if defined(INCL_WINMESSAGEMGR) || !defined(INCL_NOCOMMON)
#define PM_REMOVE 1
#define PM_NOREMOVE 0

/* Sources of WM_COMMAND (low half of mp2) */
#define CMDSRC_PUSHBUTTON 1
#define CMDSRC_MENU 2
#define CMDSRC_ACCELERATOR 3
#define CMDSRC_OTHER 0

#define WM_NULL 0x0000
/* Sent while WinCreateWindow is still running. Returning TRUE stops the creation; FALSE lets it go
   on. */
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_ENABLE 0x0004
#define WM_SHOW 0x0005
#define WM_MOVE 0x0006
/* mp1 holds the old size and mp2 the new one, each with the width in the low half and the height
   in the high half. 640 by 480 arrives as 0x01E00280. */
#define WM_SIZE 0x0007
#define WM_ACTIVATE 0x000d
#define WM_HITTEST 0x000c
#define WM_SETFOCUS 0x000f
#define WM_COMMAND 0x0020
#define WM_SYSCOMMAND 0x0021
#define WM_PAINT 0x0023
#define WM_TIMER 0x0024
/* WinDefWindowProc answers this by posting WM_QUIT, so a window that should close without ending
   the program must handle it itself. */
#define WM_CLOSE 0x0029
/* WinGetMsg returns FALSE for this message, which ends the usual message loop. */
#define WM_QUIT 0x002a
#define WM_CONTROL 0x0030
#define WM_QUERYDLGCODE 0x003a
/* Return TRUE if the handler set the focus itself; FALSE leaves the choice to the dialog. */
#define WM_INITDLG 0x003b
#define WM_MATCHMNEMONIC 0x003d
/* An application's own messages are numbered from here up, clear of the system's. */
#define WM_USER 0x1000

#ifndef RC_INVOKED
typedef struct _QMSG
{
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    ULONG time;
    POINTL ptl;
    ULONG reserved;
} QMSG, *PQMSG;

HMQ APIENTRY WinCreateMsgQueue(HAB hab, LONG cmsg);
BOOL APIENTRY WinDestroyMsgQueue(HMQ hmq);
MRESULT APIENTRY WinDispatchMsg(HAB hab, PQMSG pqmsg);
BOOL APIENTRY WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast);
/* Unlike WinGetMsg it does not wait: FALSE means no message was there. With PM_NOREMOVE the
   message stays in the queue and will be found again. */
BOOL APIENTRY WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast,
                         ULONG fl);
/* Returns before the message is handled, so memory that mp1 or mp2 points to must outlive the
   call; a local variable will not do. WinSendMsg waits for the result, so locals can be passed
   there. */
BOOL APIENTRY WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT APIENTRY WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
#endif
#endif

#ifdef INCL_WINMESSAGEMGR
#define BMSG_POST 0x0000
#define BMSG_SEND 0x0001
#define BMSG_POSTQUEUE 0x0002
#define BMSG_DESCENDANTS 0x0004
#define BMSG_FRAMEONLY 0x0008

/* WM_HITTEST results */
#define HT_NORMAL 0
/* The window lets the mouse message pass to what lies beneath it. */
#define HT_TRANSPARENT (-1)

#ifndef RC_INVOKED
BOOL APIENTRY WinBroadcastMsg(HWND hwndParent, ULONG msg, MPARAM mp1, MPARAM mp2, ULONG rgf);
#endif
#endif

/* ---- Dialogs and message boxes ------------------------------------------------------ */
#if defined(INCL_WINDIALOGS) || !defined(INCL_NOCOMMON)
#define MB_OK 0x0000
/* A box style takes one value from each group, and the button sets and icons are numbers within
   their digit, not separate bits. MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 is 0x0114, with No as
   the default. */
#define MB_OKCANCEL 0x0001
#define MB_RETRYCANCEL 0x0002
#define MB_ABORTRETRYIGNORE 0x0003
#define MB_YESNO 0x0004
#define MB_YESNOCANCEL 0x0005
#define MB_CANCEL 0x0006
#define MB_ENTER 0x0007
#define MB_ENTERCANCEL 0x0008
#define MB_NOICON 0x0000
#define MB_ICONQUESTION 0x0010
#define MB_ICONEXCLAMATION 0x0020
#define MB_ICONASTERISK 0x0030
#define MB_ICONHAND 0x0040
#define MB_QUERY MB_ICONQUESTION
#define MB_WARNING MB_ICONEXCLAMATION
#define MB_INFORMATION MB_ICONASTERISK
#define MB_ERROR MB_ICONHAND
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_HELP 0x2000
#define MB_MOVEABLE 0x4000

#define MBID_OK 1
#define MBID_CANCEL 2
#define MBID_ABORT 3
#define MBID_RETRY 4
#define MBID_IGNORE 5
#define MBID_YES 6
#define MBID_NO 7
#define MBID_HELP 8
#define MBID_ENTER 9
/* What WinMessageBox returns when it cannot show the box. */
#define MBID_ERROR 0xffff

#define DID_OK 1
/* DID_OK and DID_CANCEL equal MBID_OK and MBID_CANCEL, so results of dialogs and message boxes
   compare alike for these two. */
#define DID_CANCEL 2
#define DID_ERROR 0xffff

#define WA_WARNING 0
#define WA_NOTE 1
#define WA_ERROR 2
#define WA_CWINALARMS 13

#ifndef RC_INVOKED
BOOL APIENTRY WinAlarm(HWND hwndDesktop, ULONG rgfType);
MRESULT APIENTRY WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
/* Hides the dialog and makes WinDlgBox or WinProcessDlg return usResult. It does not destroy the
   window. */
BOOL APIENTRY WinDismissDlg(HWND hwndDlg, ULONG usResult);
/* Does the work of WinLoadDlg, WinProcessDlg and WinDestroyWindow in one call. After WinLoadDlg
   the caller has to destroy the dialog itself. pCreateParams reaches the procedure as mp2 of
   WM_INITDLG. */
ULONG APIENTRY WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod,
                         ULONG idDlg, PVOID pCreateParams);
HWND APIENTRY WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod,
                         ULONG idDlg, PVOID pCreateParams);
ULONG APIENTRY WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption,
                             ULONG idWindow, ULONG flStyle);
/* The buffer is written, though the declaration makes it const. */
ULONG APIENTRY WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PCSZ pchBuffer);
MRESULT APIENTRY WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL APIENTRY WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText);
#endif
#endif

#ifdef INCL_WINDIALOGS
/* Dialog codes (WM_QUERYDLGCODE) */
#define DLGC_ENTRYFIELD 0x0001
#define DLGC_BUTTON 0x0002
#define DLGC_RADIOBUTTON 0x0004
#define DLGC_STATIC 0x0008
#define DLGC_DEFAULT 0x0010
#define DLGC_PUSHBUTTON 0x0020
#define DLGC_CHECKBOX 0x0040

#ifndef RC_INVOKED
ULONG APIENTRY WinProcessDlg(HWND hwndDlg);
#endif
#endif

/* ---- Entry fields and combo boxes ---------------------------------------------------- */
#ifdef INCL_WINENTRYFIELDS
#define ES_LEFT 0x00000000
#define ES_CENTER 0x00000001
#define ES_RIGHT 0x00000002
#define ES_AUTOSCROLL 0x00000004
#define ES_MARGIN 0x00000008
#define ES_AUTOTAB 0x00000010
#define ES_READONLY 0x00000020
#define ES_COMMAND 0x00000040
#define ES_UNREADABLE 0x00000080

#define EN_SETFOCUS 0x0001
#define EN_KILLFOCUS 0x0002
#define EN_CHANGE 0x0004
#define EN_OVERFLOW 0x0020
#define EN_INSERTMODETOGGLE 0x0040

#define EM_QUERYCHANGED 0x0140
#define EM_QUERYSEL 0x0141
#define EM_SETSEL 0x0142
/* An entry field holds 32 characters unless this message or cchEditLimit in its ENTRYFDATA changes
   that, so set the limit before putting in longer text. */
#define EM_SETTEXTLIMIT 0x0143
#define EM_CUT 0x0144
#define EM_COPY 0x0145
#define EM_CLEAR 0x0146
#define EM_PASTE 0x0147
#define EM_SETINSERTMODE 0x014c

#define CBM_SHOWLIST 0x0170
#define CBM_ISLISTSHOWING 0x0172

#define CBS_SIMPLE 1
#define CBS_DROPDOWN 2
#define CBS_DROPDOWNLIST 4

#define CBN_EFCHANGE 1
#define CBN_LBSELECT 4
#define CBN_SHOWLIST 6

#ifndef RC_INVOKED
#pragma pack(push, 2)
/* An entry field's control data (WinCreateWindow's pCtlData). */
typedef struct _ENTRYFDATA
{
    /* Set to the size of the record. The four shorts fill 8 bytes, so the pointer lies at offset 8
       under two-byte packing as it would under natural alignment. */
    USHORT cb;
    USHORT cchEditLimit;
    USHORT ichMinSel;
    USHORT ichMaxSel;
    PVOID pHWXCtlData;
} ENTRYFDATA, *PENTRYFDATA;
#pragma pack(pop)
#endif
#endif

/* ---- Frames ---------------------------------------------------------------------------- */
#if defined(INCL_WINFRAMEMGR) || !defined(INCL_NOCOMMON)
/* Frame creation flags */
#define FCF_TITLEBAR 0x00000001
#define FCF_SYSMENU 0x00000002
#define FCF_MENU 0x00000004
#define FCF_SIZEBORDER 0x00000008
#define FCF_MINBUTTON 0x00000010
#define FCF_MAXBUTTON 0x00000020
/* FCF_MINBUTTON and FCF_MAXBUTTON together (0x10 | 0x20). */
#define FCF_MINMAX 0x00000030
#define FCF_VERTSCROLL 0x00000040
#define FCF_HORZSCROLL 0x00000080
#define FCF_DLGBORDER 0x00000100
#define FCF_BORDER 0x00000200
#define FCF_SHELLPOSITION 0x00000400
#define FCF_TASKLIST 0x00000800
#define FCF_NOBYTEALIGN 0x00001000
#define FCF_NOMOVEWITHOWNER 0x00002000
/* FCF_ICON, FCF_MENU and FCF_ACCELTABLE make WinCreateStdWindow load resources with the id
   idResources; if one is absent, the creation fails. */
#define FCF_ICON 0x00004000
#define FCF_ACCELTABLE 0x00008000
#define FCF_SYSMODAL 0x00010000

/* Frame styles */
#define FS_ICON 0x00000001
/* The FS_* styles do not share values with the FCF_* flags: FS_ACCELTABLE is 0x0002 and
   FCF_ACCELTABLE is 0x8000. Do not pass one set where the other is expected. */
#define FS_ACCELTABLE 0x00000002
#define FS_SHELLPOSITION 0x00000004
#define FS_TASKLIST 0x00000008
#define FS_NOBYTEALIGN 0x00000010
#define FS_NOMOVEWITHOWNER 0x00000020
#define FS_SYSMODAL 0x00000040
#define FS_DLGBORDER 0x00000080
#define FS_BORDER 0x00000100
#define FS_SCREENALIGN 0x00000200
#define FS_MOUSEALIGN 0x00000400
#define FS_SIZEBORDER 0x00000800

/* Frame control ids */
#define FID_SYSMENU 0x8002
#define FID_TITLEBAR 0x8003
#define FID_MINMAX 0x8004
#define FID_MENU 0x8005
#define FID_VERTSCROLL 0x8006
#define FID_HORZSCROLL 0x8007
/* The frame's child with this id is the application's own area: WinWindowFromID(hwndFrame,
   FID_CLIENT) finds it. */
#define FID_CLIENT 0x8008

/* WM_SYSCOMMAND commands (mp1) */
#define SC_SIZE 0x8000
#define SC_MOVE 0x8001
/* The same number as FID_SYSMENU. One is a command and the other a window id, so the context alone
   tells them apart. */
#define SC_MINIMIZE 0x8002
#define SC_MAXIMIZE 0x8003
#define SC_CLOSE 0x8004
#define SC_RESTORE 0x8008

/* Returning TRUE from the client has the frame fill the area with the window background colour;
   FALSE leaves the erasing to the client. */
#define WM_ERASEBACKGROUND 0x004f

#ifndef RC_INVOKED
/* Returns the frame and stores the client in phwndClient. pflCreateFlags points to the FCF_*
   flags. Destroying the frame destroys the client with it. */
HWND APIENTRY WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags,
                                 PCSZ pszClientClass, PCSZ pszTitle, ULONG styleClient,
                                 HMODULE hmod, ULONG idResources, PHWND phwndClient);
#endif
#endif

/* ---- Keyboard and mouse ---------------------------------------------------------------- */
#if (defined(INCL_WININPUT) || !defined(INCL_NOCOMMON)) && !defined(RC_INVOKED)
BOOL APIENTRY WinSetFocus(HWND hwndDesktop, HWND hwndNewFocus);
#endif

#ifdef INCL_WININPUT
#define VK_BACKSPACE 0x05
#define VK_TAB 0x06
#define VK_BACKTAB 0x07
#define VK_NEWLINE 0x08
#define VK_SHIFT 0x09
#define VK_CTRL 0x0a
#define VK_ALT 0x0b
#define VK_ESC 0x0f
#define VK_SPACE 0x10
#define VK_PAGEUP 0x11
#define VK_PAGEDOWN 0x12
#define VK_END 0x13
#define VK_HOME 0x14
#define VK_LEFT 0x15
#define VK_UP 0x16
#define VK_RIGHT 0x17
#define VK_DOWN 0x18
#define VK_INSERT 0x1a
#define VK_DELETE 0x1b
/* The Enter key of the numeric pad; the main one gives VK_NEWLINE, so code that reacts to Enter
   checks for both. */
#define VK_ENTER 0x1e

/* WM_CHAR: mp1 = flags (low 16 bits), repeat count (8 bits), scan code
   (8 bits); mp2 = character (low 16 bits), virtual key (high 16 bits). */
#define KC_CHAR 0x0001
/* Look at the virtual key in mp2 only when this flag is set, and at the character only with
   KC_CHAR. Both a press and a release send WM_CHAR, so a handler that ignores KC_KEYUP acts twice. */
#define KC_VIRTUALKEY 0x0002
#define KC_SCANCODE 0x0004
#define KC_SHIFT 0x0008
#define KC_CTRL 0x0010
#define KC_ALT 0x0020
#define KC_KEYUP 0x0040
#define KC_PREVDOWN 0x0080

/* mp1 holds x in the low half and y in the high half, both signed. With the mouse captured they
   can be negative: 0xFFFB is -5 once cast to SHORT. */
#define WM_MOUSEMOVE 0x0070
#define WM_BUTTON1DOWN 0x0071
#define WM_BUTTON1UP 0x0072
#define WM_BUTTON1DBLCLK 0x0073
#define WM_CHAR 0x007A

#ifndef RC_INVOKED
HWND APIENTRY WinQueryCapture(HWND hwndDesktop);
HWND APIENTRY WinQueryFocus(HWND hwndDesktop);
/* A null hwnd releases the capture. */
BOOL APIENTRY WinSetCapture(HWND hwndDesktop, HWND hwnd);
#endif
#endif

/* ---- List boxes (the list of a combo box) ------------------------------------------------ */
#ifdef INCL_WINLISTBOXES
#define LIT_END (-1)
#define LIT_FIRST (-1)
/* LIT_END, LIT_FIRST and LIT_NONE are all -1, and the message decides the meaning: a place to
   insert, a place to start or no item. A result read with SHORT1FROMMR is 0xFFFF and needs a cast
   to SHORT before the comparison. */
#define LIT_NONE (-1)
#define LIT_MEMERROR (-2)
#define LIT_ERROR (-3)

#define LM_QUERYITEMCOUNT 0x0160
#define LM_INSERTITEM 0x0161
#define LM_SETTOPINDEX 0x0162
#define LM_DELETEITEM 0x0163
#define LM_SELECTITEM 0x0164
#define LM_QUERYSELECTION 0x0165
#define LM_SETITEMTEXT 0x0166
#define LM_QUERYITEMTEXTLENGTH 0x0167
/* mp1 holds the item index in the low half and the buffer size, including the terminating zero, in
   the high half; mp2 points to the buffer. */
#define LM_QUERYITEMTEXT 0x0168
#define LM_DELETEALL 0x016e
#endif

/* ---- Pointers and icons -------------------------------------------------------------------- */
#ifdef INCL_WINPOINTERS
/* System pointers and icons (WinQuerySysPointer) */
#define SPTR_ARROW 1
#define SPTR_TEXT 2
#define SPTR_WAIT 3
#define SPTR_APPICON 10
#define SPTR_ICONINFORMATION 11
#define SPTR_ICONQUESTION 12
#define SPTR_ICONERROR 13
#define SPTR_ICONWARNING 14

/* WinDrawPointer */
#define DP_NORMAL 0
#define DP_HALFTONED 1
#define DP_INVERTED 2
#define DP_MINI 4

#ifndef RC_INVOKED
/* For pointers from WinLoadPointer and copies from WinQuerySysPointer. A system pointer obtained
   with fLoad FALSE is shared and must not be destroyed. */
BOOL APIENTRY WinDestroyPointer(HPOINTER hptr);
BOOL APIENTRY WinDrawPointer(HPS hps, LONG x, LONG y, HPOINTER hptr, ULONG fs);
HPOINTER APIENTRY WinLoadPointer(HWND hwndDeskTop, HMODULE hmod, ULONG idres);
/* fLoad TRUE gives a copy that the caller destroys. */
HPOINTER APIENTRY WinQuerySysPointer(HWND hwndDeskTop, LONG iptr, BOOL fLoad);
#endif
#endif

/* ---- Static controls ------------------------------------------------------------------------ */
#ifdef INCL_WINSTATICS
#define SS_TEXT 0x0001
#define SS_GROUPBOX 0x0002
/* The types up to SS_BKGNDFRAME are numbers, not bits: SS_ICON (3) is not SS_TEXT with
   SS_GROUPBOX. SS_AUTOSIZE is a separate bit that is added to a type. */
#define SS_ICON 0x0003
#define SS_BITMAP 0x0004
#define SS_FGNDRECT 0x0005
#define SS_HALFTONERECT 0x0006
#define SS_BKGNDRECT 0x0007
#define SS_FGNDFRAME 0x0008
#define SS_HALFTONEFRAME 0x0009
#define SS_BKGNDFRAME 0x000A
#define SS_AUTOSIZE 0x0040

#define SM_SETHANDLE 0x0100
#define SM_QUERYHANDLE 0x0101
#endif

/* ---- System values and presentation parameters --------------------------------------------- */
#ifdef INCL_WINSYS
#define SV_DBLCLKTIME 1
#define SV_CXDBLCLK 2
#define SV_CYDBLCLK 3
#define SV_CXSCREEN 20
#define SV_CYSCREEN 21
#define SV_CXBORDER 26
#define SV_CYBORDER 27
#define SV_CXDLGFRAME 28
#define SV_CYDLGFRAME 29
#define SV_CYTITLEBAR 30
#define SV_CXICON 38
#define SV_CYICON 39
#define SV_CXPOINTER 40
#define SV_CYPOINTER 41
#define SV_INSERTMODE 59

#define PP_FOREGROUNDCOLOR 1
#define PP_BACKGROUNDCOLOR 3
#define PP_FONTNAMESIZE 15

#ifndef RC_INVOKED
/* Presentation parameters as WinCreateWindow takes them: cb bytes of
   { id, cb, value bytes } records. */
typedef struct _PARAM
{
    ULONG id;
    ULONG cb;
    /* The value runs on past this one byte, so the next record starts 8 + cb bytes after this one
       and cannot be reached by indexing aparam. A 4-byte colour makes a 12-byte record. */
    BYTE ab[1];
} PARAM, *PPARAM;

typedef struct _PRESPARAMS
{
    /* Counts the bytes of the records without this member: a 4-byte colour and a 7-byte font name
       give 12 + 15 = 27. */
    ULONG cb;
    PARAM aparam[1];
} PRESPARAMS, *PPRESPARAMS;

LONG APIENTRY WinQuerySysValue(HWND hwndDesktop, LONG iSysValue);
#endif
#endif

/* ---- Timers ----------------------------------------------------------------------------------- */
#if defined(INCL_WINTIMER) && !defined(RC_INVOKED)
ULONG APIENTRY WinGetCurrentTime(HAB hab);
/* dtTimeout is in milliseconds. The window gets WM_TIMER with idTimer in mp1 at each interval
   until WinStopTimer is called with the same window and id. */
ULONG APIENTRY WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout);
BOOL APIENTRY WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer);
#endif

/* ---- National language support ------------------------------------------------------------------ */
#if defined(INCL_WINCOUNTRY) && !defined(RC_INVOKED)
/* idcp 0 = the queue's code page. */
PCSZ APIENTRY WinNextChar(HAB hab, ULONG idcp, ULONG idcc, PCSZ psz);
#endif

#ifdef __cplusplus
}
#endif

#endif /* INCL_WININCLUDED */
