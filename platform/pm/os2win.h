// Window services of the Presentation Manager: anchor blocks, message queues,
// windows and classes, frames, dialogs and their controls, message boxes,
// timers, string resources and character stepping.
//
// Every constant is a plain number so that resource scripts can use it.
#pragma once

#include "os2def.h"

// ---- Special window handles ----------------------------------------------------
#define HWND_DESKTOP 1
#define HWND_OBJECT 2
// HWND_TOP and HWND_BOTTOM are not windows: they stand in the insert-behind argument of
// WinCreateWindow and WinSetWindowPos and name a place among the siblings.
#define HWND_TOP 3
#define HWND_BOTTOM 4

// ---- Predefined window classes -------------------------------------------------
// Resource scripts see the class numbers; programs see class "names" that are
// those numbers tagged with 0xFFFF in the high half, which no real string
// pointer can be.
#ifdef RC_INVOKED
#define WC_FRAME 1
#define WC_COMBOBOX 2
#define WC_BUTTON 3
#define WC_MENU 4
#define WC_STATIC 5
#define WC_ENTRYFIELD 6
#define WC_LISTBOX 7
#define WC_SCROLLBAR 8
#define WC_TITLEBAR 9
#else
// The low half has to equal the number in the resource branch above, or a dialog template and a
// program would name different classes: 0xffff0003 here is class 3 there. The u suffix keeps the
// value positive, so widening it to a 64-bit pointer fills the high half with zeros.
#define WC_FRAME ((PSZ)(uintptr_t)0xffff0001u)
#define WC_COMBOBOX ((PSZ)(uintptr_t)0xffff0002u)
#define WC_BUTTON ((PSZ)(uintptr_t)0xffff0003u)
#define WC_MENU ((PSZ)(uintptr_t)0xffff0004u)
#define WC_STATIC ((PSZ)(uintptr_t)0xffff0005u)
#define WC_ENTRYFIELD ((PSZ)(uintptr_t)0xffff0006u)
#define WC_LISTBOX ((PSZ)(uintptr_t)0xffff0007u)
#define WC_SCROLLBAR ((PSZ)(uintptr_t)0xffff0008u)
#define WC_TITLEBAR ((PSZ)(uintptr_t)0xffff0009u)
#endif

// ---- Window messages ------------------------------------------------------------
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_ENABLE 0x0004
#define WM_SHOW 0x0005
#define WM_MOVE 0x0006
#define WM_SIZE 0x0007
#define WM_ACTIVATE 0x000D
#define WM_SETFOCUS 0x000F
// mp1 holds the command id. The input script's "press" posts this message directly when the id
// does not belong to a button; a real button gets a click instead and issues its own command.
#define WM_COMMAND 0x0020
#define WM_SYSCOMMAND 0x0021
#define WM_PAINT 0x0023
#define WM_TIMER 0x0024
#define WM_CLOSE 0x0029
#define WM_QUIT 0x002A
#define WM_CONTROL 0x0030
#define WM_QUERYDLGCODE 0x003A
#define WM_INITDLG 0x003B
#define WM_MATCHMNEMONIC 0x003E
#define WM_ERASEBACKGROUND 0x004F
#define WM_MOUSEMOVE 0x0070
#define WM_BUTTON1DOWN 0x0071
#define WM_BUTTON1UP 0x0072
// Takes the place of the second WM_BUTTON1DOWN, so a double click arrives as down, up, double
// click, up. The input queue forgets the press afterwards, so a quick third press is a plain down
// again.
#define WM_BUTTON1DBLCLK 0x0073
#define WM_CHAR 0x007A
// Texts of a window (WinSetWindowText and WinQueryWindowText go through these).
#define WM_SETWINDOWTEXT 0x0090
#define WM_QUERYWINDOWTEXT 0x0091
#define WM_QUERYWINDOWTEXTLENGTH 0x0092
// Messages from here up are free for a program's own classes; the control messages below fill
// blocks of 0x20 from 0x0100 and stay under it.
#define WM_USER 0x1000

// WM_SYSCOMMAND commands (mp1)
#define SC_SIZE 0x8000
#define SC_MOVE 0x8001
#define SC_MINIMIZE 0x8002
#define SC_MAXIMIZE 0x8003
#define SC_CLOSE 0x8004
#define SC_RESTORE 0x8008

// Sources of WM_COMMAND (low half of mp2)
#define CMDSRC_OTHER 0
#define CMDSRC_PUSHBUTTON 1
#define CMDSRC_MENU 2
#define CMDSRC_ACCELERATOR 3

// ---- WM_CHAR -----------------------------------------------------------------------
// mp1: flags (low 16 bits), repeat count (8 bits), scan code (8 bits);
// mp2: character (low 16 bits), virtual key (high 16 bits).
#define KC_CHAR 0x0001
// Tells a handler that the high half of mp2 is valid. userKey derives the flags from what it is
// given: 'a' has no virtual key and carries 0x0001, while a space carries VK_SPACE and ' ' and so
// 0x0003.
#define KC_VIRTUALKEY 0x0002
#define KC_SCANCODE 0x0004
#define KC_SHIFT 0x0008
#define KC_CTRL 0x0010
#define KC_ALT 0x0020
// A release arrives as WM_CHAR too, so a handler that acts on the press has to test this bit first
// or it acts twice for one keystroke.
#define KC_KEYUP 0x0040
#define KC_PREVDOWN 0x0080

// userType empties a field with these: over the old text "abc" it queues End, three Backspaces,
// then the new characters.
#define VK_BACKSPACE 0x05
#define VK_TAB 0x06
#define VK_BACKTAB 0x07
// The main Enter key; VK_ENTER is the one on the numeric pad. A handler for "Enter" has to accept
// both.
#define VK_NEWLINE 0x08
#define VK_SHIFT 0x09
#define VK_CTRL 0x0A
#define VK_ALT 0x0B
#define VK_ESC 0x0F
#define VK_SPACE 0x10
#define VK_PAGEUP 0x11
#define VK_PAGEDOWN 0x12
#define VK_END 0x13
#define VK_HOME 0x14
#define VK_LEFT 0x15
#define VK_UP 0x16
#define VK_RIGHT 0x17
#define VK_DOWN 0x18
#define VK_INSERT 0x1A
#define VK_DELETE 0x1B
#define VK_ENTER 0x1E

// ---- Window styles -------------------------------------------------------------
#define WS_VISIBLE 0x80000000L
#define WS_DISABLED 0x40000000L
#define WS_CLIPCHILDREN 0x20000000L
#define WS_CLIPSIBLINGS 0x10000000L
#define WS_PARENTCLIP 0x08000000L
#define WS_SAVEBITS 0x04000000L
#define WS_SYNCPAINT 0x02000000L
// The window styles from here up leave the low 16 bits to the control's own class. An automatic
// check box with a tab stop is 0x00020000 | 0x0002 = 0x00020002.
#define WS_GROUP 0x00010000L
#define WS_TABSTOP 0x00020000L

// Class styles
#define CS_MOVENOTIFY 0x00000001L
#define CS_SIZEREDRAW 0x00000004L
#define CS_HITTEST 0x00000008L
#define CS_PUBLIC 0x00000010L
#define CS_FRAME 0x00000020L
// This and the four styles after it have the same bit values as their WS_ namesakes, so a class
// style can be merged into a window style without translation.
#define CS_SYNCPAINT 0x02000000L
#define CS_SAVEBITS 0x04000000L
#define CS_PARENTCLIP 0x08000000L
#define CS_CLIPSIBLINGS 0x10000000L
#define CS_CLIPCHILDREN 0x20000000L

// Frame styles
#define FS_ICON 0x00000001L
#define FS_ACCELTABLE 0x00000002L
#define FS_SHELLPOSITION 0x00000004L
#define FS_TASKLIST 0x00000008L
#define FS_NOBYTEALIGN 0x00000010L
#define FS_NOMOVEWITHOWNER 0x00000020L
#define FS_SYSMODAL 0x00000040L
#define FS_DLGBORDER 0x00000080L
#define FS_BORDER 0x00000100L
#define FS_SCREENALIGN 0x00000200L
#define FS_MOUSEALIGN 0x00000400L
#define FS_SIZEBORDER 0x00000800L

// Frame creation flags
#define FCF_TITLEBAR 0x00000001L
#define FCF_SYSMENU 0x00000002L
#define FCF_MENU 0x00000004L
#define FCF_SIZEBORDER 0x00000008L
#define FCF_MINBUTTON 0x00000010L
#define FCF_MAXBUTTON 0x00000020L
// Both button bits together (0x10 | 0x20). A test for nonzero is true with just one of them;
// compare with the whole mask to require both.
#define FCF_MINMAX 0x00000030L
#define FCF_VERTSCROLL 0x00000040L
#define FCF_HORZSCROLL 0x00000080L
// Creation flags and FS_ styles are separate numberings: 0x0100 is a dialog border here but
// FS_BORDER there, so the two sets must not be mixed in one word.
#define FCF_DLGBORDER 0x00000100L
#define FCF_BORDER 0x00000200L
#define FCF_SHELLPOSITION 0x00000400L
#define FCF_TASKLIST 0x00000800L
#define FCF_NOBYTEALIGN 0x00001000L
#define FCF_NOMOVEWITHOWNER 0x00002000L
#define FCF_ICON 0x00004000L
#define FCF_ACCELTABLE 0x00008000L
#define FCF_SYSMODAL 0x00010000L

// Frame control ids
#define FID_SYSMENU 0x8002
#define FID_TITLEBAR 0x8003
#define FID_MINMAX 0x8004
#define FID_MENU 0x8005
#define FID_VERTSCROLL 0x8006
#define FID_HORZSCROLL 0x8007
// The id under which WinWindowFromID finds the client window of a standard frame.
#define FID_CLIENT 0x8008

// ---- Static controls --------------------------------------------------------------
#define SS_TEXT 0x0001L
#define SS_GROUPBOX 0x0002L
// The types from SS_TEXT to SS_BKGNDFRAME are numbers, not bits: 3 would also pass a bit test for
// 1 or 2. Mask out the type and compare it whole.
#define SS_ICON 0x0003L
#define SS_BITMAP 0x0004L
#define SS_FGNDRECT 0x0005L
#define SS_HALFTONERECT 0x0006L
#define SS_BKGNDRECT 0x0007L
#define SS_FGNDFRAME 0x0008L
#define SS_HALFTONEFRAME 0x0009L
#define SS_BKGNDFRAME 0x000AL
#define SS_AUTOSIZE 0x0040L
#define SM_SETHANDLE 0x0100
#define SM_QUERYHANDLE 0x0101

// Text drawing flags, shared by static text and WinDrawText.
#ifndef DT_LEFT
#define DT_LEFT 0x00000000L
#define DT_QUERYEXTENT 0x00000002L
#define DT_UNDERSCORE 0x00000010L
#define DT_STRIKEOUT 0x00000020L
#define DT_TEXTATTRS 0x00000040L
#define DT_EXTERNALLEADING 0x00000080L
// Sits above the static type number, so both fit in one style: SS_TEXT | DT_CENTER | DT_VCENTER is
// 0x0501.
#define DT_CENTER 0x00000100L
#define DT_RIGHT 0x00000200L
// Zero, like DT_LEFT, so it cannot be tested with &; top alignment means that neither DT_VCENTER
// nor DT_BOTTOM is set.
#define DT_TOP 0x00000000L
#define DT_VCENTER 0x00000400L
#define DT_BOTTOM 0x00000800L
#define DT_HALFTONE 0x00001000L
#define DT_MNEMONIC 0x00002000L
#define DT_WORDBREAK 0x00004000L
#define DT_ERASERECT 0x00008000L
#endif

// ---- Buttons ------------------------------------------------------------------------
#define BS_PUSHBUTTON 0L
#define BS_CHECKBOX 1L
#define BS_AUTOCHECKBOX 2L
#define BS_RADIOBUTTON 3L
#define BS_AUTORADIOBUTTON 4L
#define BS_3STATE 5L
#define BS_AUTO3STATE 6L
#define BS_USERBUTTON 7L
// Cuts the button kind out of the style, since kinds are numbers and the styles below are bits:
// 0x0402 & 0x000F gives 2, an automatic check box that is also BS_DEFAULT.
#define BS_PRIMARYSTYLES 0x000FL
#define BS_HELP 0x0100L
#define BS_SYSCOMMAND 0x0200L
#define BS_DEFAULT 0x0400L
#define BS_NOPOINTERFOCUS 0x0800L
#define BS_NOBORDER 0x1000L
#define BS_NOCURSORSELECT 0x2000L
#define BS_AUTOSIZE 0x4000L

// Notification codes travel in the high half of WM_CONTROL's mp1, with the control id in the low
// half. Codes repeat between classes (EN_SETFOCUS is 1 as well), so look at the id first.
#define BN_CLICKED 1
#define BN_DBLCLICKED 2
#define BN_PAINT 3

#define BM_CLICK 0x0120
#define BM_QUERYCHECKINDEX 0x0121
#define BM_QUERYHILITE 0x0122
#define BM_SETHILITE 0x0123
// The script's "check" and "uncheck" ask this first and click only if the state differs. Any
// nonzero answer counts as checked, so "check" leaves a three-state box in its third state alone.
#define BM_QUERYCHECK 0x0124
#define BM_SETCHECK 0x0125
#define BM_SETDEFAULT 0x0126

// ---- Entry fields ---------------------------------------------------------------------
#define ES_LEFT 0x00000000L
#define ES_CENTER 0x00000001L
#define ES_RIGHT 0x00000002L
#define ES_AUTOSCROLL 0x00000004L
#define ES_MARGIN 0x00000008L
#define ES_AUTOTAB 0x00000010L
#define ES_READONLY 0x00000020L
#define ES_COMMAND 0x00000040L
#define ES_UNREADABLE 0x00000080L

#define EN_SETFOCUS 0x0001
#define EN_KILLFOCUS 0x0002
#define EN_CHANGE 0x0004

#define EM_QUERYCHANGED 0x0140
#define EM_QUERYSEL 0x0141
#define EM_SETSEL 0x0142
#define EM_SETTEXTLIMIT 0x0143

// ---- Combo boxes and list boxes ---------------------------------------------------------
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
// The text part cannot be edited, so the value is one of the list's items; CBS_DROPDOWN lets the
// user type another.
#define CBS_DROPDOWNLIST 0x0004L

#define CBN_EFCHANGE 1
#define CBN_LBSELECT 4

#define LM_QUERYITEMCOUNT 0x0160
#define LM_INSERTITEM 0x0161
#define LM_SETTOPINDEX 0x0162
#define LM_DELETEITEM 0x0163
#define LM_SELECTITEM 0x0164
#define LM_QUERYSELECTION 0x0165
#define LM_SETITEMTEXT 0x0166
#define LM_QUERYITEMTEXTLENGTH 0x0167
#define LM_QUERYITEMTEXT 0x0168
#define LM_DELETEALL 0x016E

// Shares -1 with LIT_FIRST and LIT_NONE; the message decides the meaning: where to insert, where
// to start searching, or that nothing is selected. Valid indexes start at 0, so results have to be
// read as signed.
#define LIT_END (-1)
#define LIT_FIRST (-1)
#define LIT_NONE (-1)
#define LIT_ERROR (-3)
#define LIT_MEMERROR (-2)

// Dialog codes (WM_QUERYDLGCODE)
#define DLGC_ENTRYFIELD 0x0001
#define DLGC_BUTTON 0x0002
#define DLGC_RADIOBUTTON 0x0004
#define DLGC_STATIC 0x0008
#define DLGC_DEFAULT 0x0010
#define DLGC_PUSHBUTTON 0x0020
#define DLGC_CHECKBOX 0x0040

// ---- Presentation parameters ---------------------------------------------------------
#define PP_FOREGROUNDCOLOR 1L
#define PP_BACKGROUNDCOLOR 3L
#define PP_FONTNAMESIZE 15L

// ---- Dialog results ---------------------------------------------------------------
#define DID_OK 1
// Equal to MBID_CANCEL. The headless display dismisses a dialog with this result when neither
// Enter nor Esc has ended it.
#define DID_CANCEL 2
#define DID_ERROR 0xFFFF

// ---- Message boxes ------------------------------------------------------------------
#define MB_OK 0x0000
// A message box style is built from fields: buttons in the lowest hex digit, icon in the next,
// default button in the third. MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 is 0x0114, so mask out a
// field before comparing it.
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
#define MB_QUERY 0x0010
#define MB_WARNING 0x0020
#define MB_INFORMATION 0x0030
#define MB_ERROR 0x0040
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
#define MBID_ERROR 0xFFFF

// ---- System values ------------------------------------------------------------------
#define SV_CXBORDER 4
#define SV_CYBORDER 5
#define SV_CXDLGFRAME 9
#define SV_CYDLGFRAME 10
#define SV_CXSCREEN 20
#define SV_CYSCREEN 21
#define SV_CXPOINTER 22
#define SV_CYPOINTER 23
#define SV_CYTITLEBAR 30
#define SV_CXICON 38
#define SV_CYICON 39

// ---- Window positions -------------------------------------------------------------------
#define SWP_SIZE 0x0001
// x and y count only with this flag, as cx and cy do only with SWP_SIZE and the insert-behind
// window only with SWP_ZORDER.
#define SWP_MOVE 0x0002
#define SWP_ZORDER 0x0004
#define SWP_SHOW 0x0008
#define SWP_HIDE 0x0010
#define SWP_NOREDRAW 0x0020
#define SWP_NOADJUST 0x0040
#define SWP_ACTIVATE 0x0080
#define SWP_DEACTIVATE 0x0100

// WinQueryWindow relations
#define QW_NEXT 0
#define QW_PREV 1
#define QW_TOP 2
#define QW_BOTTOM 3
#define QW_OWNER 4
#define QW_PARENT 5

// Window words (WinQueryWindowULong / WinQueryWindowPtr): byte offsets into
// the class's window data, or these reserved indices.
#define QWL_USER 0
// Reserved indexes are negative so that they cannot collide with byte offsets, which start at 0.
#define QWL_STYLE (-2)
#define QWS_ID (-1)

// ---- Queues and broadcasts -----------------------------------------------------------------
#define PM_NOREMOVE 0x0000
// takeInput draws the same line with its remove argument: a mere look leaves a wanted event
// queued, activates no window and does not record the press for double clicks. Events that nobody
// can take are dropped either way.
#define PM_REMOVE 0x0001

#define BMSG_POST 0x0000
#define BMSG_SEND 0x0001
#define BMSG_POSTQUEUE 0x0002
#define BMSG_DESCENDANTS 0x0004
#define BMSG_FRAMEONLY 0x0008

// WinNextChar / code pages: 0 = the queue's code page
#define WNC_DEFAULT 0

#ifndef RC_INVOKED

// Window and dialog procedures share this signature and calling convention; a function cast to it
// from another type would misread its arguments.
typedef MRESULT(EXPENTRY* PFNWP)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

typedef struct _QMSG
{
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    // For queued input this is the moment the message was built, not when the key or button was
    // pressed; double clicks are timed with the event's own time.
    ULONG time;
    // A screen point for mouse input, while mp1 holds the same point in the window's coordinates:
    // (110, 70) over a window at (100, 50) gives (10, 20) in mp1. Key messages from the queue have
    // (0, 0) here.
    POINTL ptl;
    ULONG reserved;
} QMSG, *PQMSG;

// WM_CREATE: mp1 = control data, mp2 = PCREATESTRUCT.
typedef struct _CREATESTRUCT
{
    PVOID pPresParams;
    PVOID pCtlData;
    ULONG id;
    HWND hwndInsertBehind;
    HWND hwndOwner;
    // Sizes and positions run in the reverse order of WinCreateWindow's parameters, here and in
    // SWP, so fill these structures by field name and not by position.
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    ULONG flStyle;
    PSZ pszText;
    PSZ pszClass;
    HWND hwndParent;
} CREATESTRUCT, *PCREATESTRUCT;

typedef struct _SWP
{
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

// Presentation parameters as WinCreateWindow takes them: cb bytes of
// { id, cb, value bytes } records.
typedef struct _PARAM
{
    ULONG id;
    ULONG cb;
    // The first of cb value bytes. The next record begins right after the last of them, so step by
    // the two leading fields plus cb; sizeof(PARAM) and indexing aparam would land elsewhere.
    BYTE ab[1];
} PARAM, *PPARAM;
typedef struct _PRESPARAMS
{
    ULONG cb;
    PARAM aparam[1];
} PRESPARAMS, *PPRESPARAMS;

// ---- Anchor block and queue ---------------------------------------------------------------
OS2API HAB WinInitialize(ULONG flOptions);
OS2API BOOL WinTerminate(HAB hab);
OS2API HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
// Goes before WinTerminate: the queue is created after the anchor block and has to be given up
// first.
OS2API BOOL WinDestroyMsgQueue(HMQ hmq);
// Returns FALSE for WM_QUIT, which is what ends a message loop.
OS2API BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast);
OS2API BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast,
                       ULONG fl);
OS2API MRESULT WinDispatchMsg(HAB hab, PQMSG pqmsg);
OS2API BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Runs the window procedure before it returns, unlike WinPostMsg. The procedure may destroy
// windows, which is why hitTest looks its child up again by handle after sending WM_HITTEST.
OS2API MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
OS2API BOOL WinBroadcastMsg(HWND hwndParent, ULONG msg, MPARAM mp1, MPARAM mp2, ULONG rgf);
OS2API ULONG WinGetCurrentTime(HAB hab);
OS2API HAB WinQueryAnchorBlock(HWND hwnd);

// ---- Classes and windows --------------------------------------------------------------------
OS2API BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle,
                             ULONG cbWindowData);
OS2API MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
OS2API HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x,
                            LONG y, LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind,
                            ULONG id, PVOID pCtlData, PVOID pPresParams);
// Returns the frame; the client's handle comes back through phwndClient.
OS2API HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags,
                               PCSZ pszClientClass, PCSZ pszTitle, ULONG styleClient,
                               HMODULE hmod, ULONG idResources, PHWND phwndClient);
OS2API BOOL WinDestroyWindow(HWND hwnd);
OS2API BOOL WinIsWindow(HAB hab, HWND hwnd);
// Returns the previous procedure, which the new one has to call for messages it does not handle.
OS2API PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp);
OS2API HWND WinQueryWindow(HWND hwnd, LONG cmd);
OS2API HWND WinWindowFromID(HWND hwndParent, ULONG id);
OS2API ULONG WinQueryWindowULong(HWND hwnd, LONG index);
OS2API BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul);
// For pointers use this pair; the ULONG calls would cut off a pointer wider than a ULONG.
OS2API PVOID WinQueryWindowPtr(HWND hwnd, LONG index);
OS2API BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p);
OS2API BOOL WinSetWindowText(HWND hwnd, PCSZ pszText);
OS2API LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCHAR pchBuffer);
OS2API LONG WinQueryWindowTextLength(HWND hwnd);

// ---- Position, visibility, activation, input ----------------------------------------------------
OS2API BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy,
                            ULONG fl);
OS2API BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp);
OS2API BOOL WinQueryWindowRect(HWND hwnd, PRECTL prclDest);
// Converts the points in place. The input queue uses it in both directions: to the desktop when a
// click is queued, and into the target window when it is taken.
OS2API BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt);
OS2API BOOL WinShowWindow(HWND hwnd, BOOL fShow);
OS2API BOOL WinIsWindowVisible(HWND hwnd);
// Activation sends messages that may close the very window, so mouseMessage finds it again by
// handle before going on.
OS2API BOOL WinSetActiveWindow(HWND hwndDesktop, HWND hwnd);
OS2API HWND WinQueryActiveWindow(HWND hwndDesktop);
OS2API BOOL WinSetFocus(HWND hwndDesktop, HWND hwndNewFocus);
OS2API HWND WinQueryFocus(HWND hwndDesktop);
OS2API BOOL WinEnableWindow(HWND hwnd, BOOL fEnable);
OS2API BOOL WinIsWindowEnabled(HWND hwnd);
// While a window holds the capture, mouseMessage sends it the mouse events wherever the point
// lies, so a drag can leave the window and still end there.
OS2API BOOL WinSetCapture(HWND hwndDesktop, HWND hwnd);
OS2API HWND WinQueryCapture(HWND hwndDesktop);
OS2API LONG WinQuerySysValue(HWND hwndDesktop, LONG iSysValue);

// ---- Painting --------------------------------------------------------------------------------------
OS2API BOOL WinInvalidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren);
OS2API BOOL WinUpdateWindow(HWND hwnd);
// Pair with WinEndPaint while handling WM_PAINT; this marks the invalid area as dealt with, and
// without it the window keeps being asked to paint.
OS2API HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint);
OS2API BOOL WinEndPaint(HPS hps);
OS2API HPS WinGetPS(HWND hwnd);
OS2API BOOL WinReleasePS(HPS hps);
OS2API HPS WinGetScreenPS(HWND hwndDesktop);

// ---- Timers ------------------------------------------------------------------------------------------
OS2API ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout);
OS2API BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer);

// ---- Dialogs -----------------------------------------------------------------------------------------
OS2API HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod,
                       ULONG idDlg, PVOID pCreateParams);
// Loads the dialog, runs it until it is dismissed, destroys it and returns the result; with
// WinLoadDlg the caller does these steps itself.
OS2API ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod,
                       ULONG idDlg, PVOID pCreateParams);
OS2API ULONG WinProcessDlg(HWND hwndDlg);
// Ends the dialog's loop and hides it but does not destroy it, so its handle can still be found.
// The script's perform therefore tests for a dismissed dialog before each action.
OS2API BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult);
// Dialog procedures pass unhandled messages here, not to WinDefWindowProc, or the dialog loses its
// standard key and button handling.
OS2API MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
OS2API BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText);
OS2API ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer);
OS2API MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2);

// ---- Message boxes, strings, characters ------------------------------------------------------------
OS2API ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption,
                           ULONG idWindow, ULONG flStyle);
OS2API LONG WinLoadString(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer);
// Steps over a whole character; in a double-byte code page, adding 1 to the pointer could stop in
// the middle of one.
OS2API PSZ WinNextChar(HAB hab, ULONG idcp, ULONG idcc, PCSZ psz);

#endif // RC_INVOKED
