// A PM window for the X11 display tests: a bordered frame at (100, 200),
// 300 x 150, whose client prints every mouse message and WM_CHAR it gets,
// one line each, so that a test can compare them with what it sent through
// the X server. Keys with Alt change the frame: Alt+M moves and sizes it to
// (150, 250) 200 x 100, Alt+H hides it for a second.
#define INCL_BASE
#define INCL_PM
#define INCL_WINWORKPLACE
#include <os2.h>
#define INCL_OS2MM
#include <os2me.h>


#include <stdio.h>


static void Flags(ULONG fs, char* out)
{
    static const struct
    {
        ULONG flag;
        char letter;
    } names[] = {{KC_CHAR, 'C'}, {KC_VIRTUALKEY, 'V'}, {KC_SHIFT, 'S'}, {KC_CTRL, 'T'},
                 {KC_ALT, 'A'},  {KC_KEYUP, 'U'},      {KC_PREVDOWN, 'P'}};
    int n = 0;
    for (unsigned i = 0; i < sizeof names / sizeof names[0]; i++)
        if (fs & names[i].flag)
            out[n++] = names[i].letter;
    if (n == 0)
        out[n++] = '-';
    out[n] = 0;
}

static MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    static int painted = 0;
    switch (msg)
    {
    case WM_PAINT:
    {
        RECTL r;
        HPS hps = WinBeginPaint(hwnd, 0, &r);
        WinQueryWindowRect(hwnd, &r);
        WinFillRect(hps, &r, CLR_BLUE);
        WinEndPaint(hps);
        if (!painted)
        {
            painted = 1;
            printf("ready\n");
            fflush(stdout);
        }
        return 0;
    }
    case WM_TIMER:
        WinStopTimer(0, hwnd, 1);
        WinShowWindow(WinQueryWindow(hwnd, QW_PARENT), TRUE);
        return 0;
    case WM_BUTTON1DOWN:
    case WM_BUTTON1UP:
        printf("%s %d %d\n", msg == WM_BUTTON1DOWN ? "down" : "up", (int)(SHORT)SHORT1FROMMP(mp1),
               (int)(SHORT)SHORT2FROMMP(mp1));
        fflush(stdout);
        return (MRESULT)1;
    case WM_CHAR:
    {
        char f[16];
        Flags(SHORT1FROMMP(mp1), f);
        printf("char %s %u %u\n", f, (unsigned)SHORT1FROMMP(mp2), (unsigned)SHORT2FROMMP(mp2));
        fflush(stdout);
        ULONG fs = SHORT1FROMMP(mp1);
        if ((fs & KC_ALT) && (fs & KC_CHAR) && !(fs & KC_KEYUP))
        {
            HWND frame = WinQueryWindow(hwnd, QW_PARENT);
            if (SHORT1FROMMP(mp2) == 'm')
                WinSetWindowPos(frame, 0, 150, 250, 200, 100, SWP_MOVE | SWP_SIZE);
            if (SHORT1FROMMP(mp2) == 'h')
            {
                WinShowWindow(frame, FALSE);
                WinStartTimer(0, hwnd, 1, 1000);
            }
        }
        return (MRESULT)1;
    }
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

int main(void)
{
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "X11Probe", ClientProc, 0, 0);
    ULONG fcf = FCF_BORDER;
    HWND client = 0;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "X11Probe", "X11 probe", 0, 0, 1, &client);
    WinSetWindowPos(frame, HWND_TOP, 100, 200, 300, 150, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
    WinSetFocus(HWND_DESKTOP, client);
    QMSG q;
    while (WinGetMsg(hab, &q, 0, 0, 0))
        WinDispatchMsg(hab, &q);
    WinDestroyWindow(frame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
