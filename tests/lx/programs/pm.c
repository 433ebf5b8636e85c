/* A Presentation Manager program without a C runtime: its string table, a
   user resource, a window procedure the layer calls, and a dialog from its
   binary template whose procedure reads what the input script typed.
   Writes what it finds to standard output. */
#define INCL_DOS
#define INCL_WIN
#define INCL_DOSERRORS
#include <os2.h>

#include "put.h"

/* Lies in the message range left to applications, so the system gives it no meaning of its own. */
#define WM_PROBE (WM_USER + 5)

/* Folds both parameters into one number, so a lost or swapped one shows: 12 and 34 give 12 * 1000
   + 34 = 12034, swapped they would give 34012. */
MRESULT EXPENTRY ProbeWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_PROBE)
        return (MRESULT)((ULONG)mp1 * 1000 + (ULONG)mp2);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY ProbeDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    char text[64];
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == DID_OK) {
        WinQueryDlgItemText(hwnd, 102, sizeof text, text);
        put("typed=");
        put(text);
        put("\n");
        WinQueryDlgItemText(hwnd, 101, sizeof text, text);
        put("label=");
        put(text);
        put("\n");
        /* Becomes the return value of WinDlgBox in entry. It differs from DID_OK, so the printed
           result shows that this call ended the dialog. The texts are read first, while the dialog
           still exists. */
        WinDismissDlg(hwnd, 7);
        return 0;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

ULONG _System entry(ULONG hmod, ULONG reserved, char *env, char *cmd)
{
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    char text[64];
    PVOID data = 0;
    ULONG size = 0, result;
    HWND hwnd;
    /* String 17 is in the second bundle and string 1 in the first, both at index 1, so a wrong
       bundle number would give the other text. */
    LONG n = WinLoadString(hab, NULLHANDLE, 17, sizeof text, text);
    put("string17=");
    put(text);
    put(" length=");
    putNumber(n);
    put("\n");
    n = WinLoadString(hab, NULLHANDLE, 1, sizeof text, text);
    put("string1=");
    put(text);
    put("\n");
    /* The payload is printed as a NUL-terminated string, and its size counts the NUL: 13
       characters and 1 make 14. */
    if (DosGetResource(NULLHANDLE, 3000, 7, &data) == NO_ERROR &&
        DosQueryResourceSize(NULLHANDLE, 3000, 7, &size) == NO_ERROR) {
        put("payload=");
        put((char *)data);
        put(" size=");
        putNumber(size);
        put("\n");
        DosFreeResource(data);
    }
    WinRegisterClass(hab, "LxProbe", ProbeWndProc, 0, 0);
    hwnd = WinCreateWindow(HWND_OBJECT, "LxProbe", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 1, 0, 0);
    put("sent=");
    putNumber((ULONG)WinSendMsg(hwnd, WM_PROBE, (MPARAM)12, (MPARAM)34));
    put("\n");
    WinDestroyWindow(hwnd);
    result = WinDlgBox(HWND_DESKTOP, NULLHANDLE, ProbeDlgProc, NULLHANDLE, 100, 0);
    put("dialog=");
    putNumber(result);
    put("\n");
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
