/*
 * Builds error texts from the string table, shows them in a modal box, and dispatches waiting
 * messages on request. An error's template is loaded by id; two ids also have an insert put into
 * it, and the others are shown as they stand.
 */
#define INCL_BASE
#define INCL_WIN
#include <os2.h>

#include "messages.h"

#include "cmdline.h"
#include "launcher_state.h"
#include "strutil.h"

#define TITLE_SIZE 80     // 79 characters
#define TEMPLATE_SIZE 244 // 243 characters
#define FALLBACK_NAMED "/INSTALL.INS"
// The path and "/INSTALL.INS" whole: the message, not this buffer, decides
// what of a long insert is shown.
#define INSERT_SIZE (LAUNCHER_PATH_SIZE + sizeof FALLBACK_NAMED - 1)
#define MESSAGE_SIZE 300

// Writes `templ` into `out` with its first "%s" replaced by `insert`. An
// insert too long for the message is shortened by whole characters, so the
// template's ending ("... Error 107.") always shows.
static void FillTemplate(char* out, ULONG size, const char* templ, const char* insert)
{
    out[0] = 0;
    const char* p = templ;
    while (*p && !(p[0] == '%' && p[1] == 's'))
        p++;
    ULONG head = (ULONG)(p - templ);
    if (head >= size)
        head = size - 1;
    for (ULONG i = 0; i < head; i++)
        out[i] = templ[i];
    out[head] = 0;
    if (!*p)
        return;
    const char* tail = p + 2;
    ULONG room = size - 1 - head;
    ULONG tailLength = StrLength(tail);
    // The tail's space is set aside before the insert is copied: with size 300, a head of 20 and a
    // tail of 12, the insert gets 299 - 20 - 12 = 267 bytes. If the tail alone does not fit, the
    // insert is dropped.
    room = room > tailLength ? room - tailLength : 0;
    ULONG length = head;
    for (const char* c = insert; *c;)
    {
        const char* next = NextChar(c);
        ULONG n = (ULONG)(next - c);
        if (n > room)
            break;
        for (ULONG i = 0; i < n; i++)
            out[length++] = c[i];
        room -= n;
        c = next;
    }
    out[length] = 0;
    StrAppendBounded(out, size, tail);
}

int ShowLauncherError(ULONG id, const char* insert)
{
    char title[TITLE_SIZE];
    char templ[TEMPLATE_SIZE];
    char message[MESSAGE_SIZE];
    // Emptied first so that a string that fails to load shows as empty text, not stack contents.
    title[0] = 0;
    templ[0] = 0;
    WinLoadString(g_launcher.hab, NULLHANDLE, STR_ERROR_TITLE, sizeof title, title);
    WinLoadString(g_launcher.hab, NULLHANDLE, id, sizeof templ, templ);

    if (id == MSG_SCRIPT_NOT_FOUND)
    {
        char text[INSERT_SIZE];
        StrCopyBounded(text, sizeof text, insert ? insert : "");
        if (!g_launcher.scriptGiven)
            StrAppendBounded(text, sizeof text, FALLBACK_NAMED);
        FillTemplate(message, sizeof message, templ, text);
    }
    else if (id == MSG_INCOMPLETE_QUOTE)
    {
        FillTemplate(message, sizeof message, templ, insert ? insert : "");
    }
    else
    {
        StrCopyBounded(message, sizeof message, templ);
    }

    // Set before the box opens, because the box runs its own message loop and other code can run
    // meanwhile.
    g_launcher.errorShown = 1;
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, message, title, 0, MB_OK | MB_ERROR | MB_MOVEABLE);
    return 1;
}

int PumpPendingMessages(HAB hab)
{
    QMSG qmsg;
    // Peeking without removing lets WM_QUIT be recognised while it is still queued; other messages
    // are then fetched and dispatched.
    while (WinPeekMsg(hab, &qmsg, NULLHANDLE, 0, 0, PM_NOREMOVE))
    {
        if (qmsg.msg == WM_QUIT)
            return PUMP_QUIT_PENDING;
        WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0);
        WinDispatchMsg(hab, &qmsg);
    }
    return 0;
}
