// A small PM program for the window-services tests. Its first argument picks
// a scenario; it prints what its window procedures see, one line each.
#define INCL_BASE
#define INCL_PM
#define INCL_WINWORKPLACE
#include <os2.h>
#define INCL_OS2MM
#include <os2me.h>


#include <stdio.h>
#include <stdlib.h>
#include <string.h>


// Runs one scenario per start and prints what its windows and calls report. main opens the anchor
// block and the message queue, passes the remaining arguments to the chosen scenario, then closes
// both and returns the scenario's code. Scenarios with a message loop pump it until WM_QUIT, which
// their window procedures bring about by a close or a direct post, and destroy their window
// afterwards. hab and the counters and settings that window procedures need are file statics,
// since a procedure is handed only the message.
static HAB hab;

static const char* MsgName(ULONG msg)
{
    switch (msg)
    {
    case WM_CREATE: return "WM_CREATE";
    case WM_DESTROY: return "WM_DESTROY";
    case WM_SIZE: return "WM_SIZE";
    case WM_MOVE: return "WM_MOVE";
    case WM_SHOW: return "WM_SHOW";
    case WM_ACTIVATE: return "WM_ACTIVATE";
    case WM_SETFOCUS: return "WM_SETFOCUS";
    case WM_PAINT: return "WM_PAINT";
    case WM_ERASEBACKGROUND: return "WM_ERASEBACKGROUND";
    case WM_TIMER: return "WM_TIMER";
    case WM_CLOSE: return "WM_CLOSE";
    case WM_QUIT: return "WM_QUIT";
    case WM_COMMAND: return "WM_COMMAND";
    case WM_CONTROL: return "WM_CONTROL";
    case WM_CHAR: return "WM_CHAR";
    case WM_BUTTON1DOWN: return "WM_BUTTON1DOWN";
    case WM_BUTTON1UP: return "WM_BUTTON1UP";
    case WM_USER: return "WM_USER";
    }
    // Null makes Log print the message number in hex instead.
    return 0;
}

static void Log(const char* who, ULONG msg)
{
    const char* n = MsgName(msg);
    if (n)
        printf("%s %s\n", who, n);
    else
        printf("%s 0x%lx\n", who, (unsigned long)msg);
    // Output to a pipe or file is buffered, so without the flush a line could show up long after
    // its message.
    fflush(stdout);
}

// A standard window of class `cls` (registered here with `proc`).
static HWND StdWindow(const char* cls, PFNWP proc, ULONG fcf, HWND* client)
{
    WinRegisterClass(hab, cls, proc, 0, 0);
    // Style 0 leaves the frame hidden until a later SWP_SHOW. The client handle is returned
    // through client, and destroying the frame destroys the client too.
    return WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, cls, "", 0, 0, 0, client);
}

// ---- order: the messages of WinCreateStdWindow and a short message loop ----
static int closeInCreate;

// Drives itself to an end through the queue: the first WM_PAINT posts WM_USER, WM_USER posts
// WM_CLOSE, and the default handling of WM_CLOSE posts WM_QUIT, which ends the loop in Order.
static MRESULT EXPENTRY RecordProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Log("client", msg);
    if (msg == WM_CREATE)
    {
        // Sent rather than posted, so the WM_CLOSE line appears between WM_CREATE and its end
        // line. The resulting WM_QUIT waits in the queue until the loop starts.
        if (closeInCreate)
            WinSendMsg(hwnd, WM_CLOSE, 0, 0);
        printf("client end WM_CREATE\n");
    }
    if (msg == WM_PAINT)
    {
        RECTL r;
        // The begin and end pair marks the window as painted; without it WM_PAINT would keep
        // coming back.
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &r);
        WinEndPaint(hps);
        // One paint is enough: the loop ends afterwards.
        WinPostMsg(hwnd, WM_USER, 0, 0);
        return 0;
    }
    if (msg == WM_USER)
    {
        WinPostMsg(hwnd, WM_CLOSE, 0, 0);
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

static int Order(void)
{
    WinRegisterClass(hab, "ProbeClient", RecordProc, 0, 0);
    ULONG fcf = FCF_TASKLIST;
    HWND client = 0;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "ProbeClient", "", 0, NULLHANDLE, 0,
                                    &client);
    // Separates the messages that arrive during creation from the later ones; the handles print as
    // 1 or 0 since their values can vary.
    printf("returned frame=%d client=%d\n", frame != 0, client != 0);
    if (!frame)
        return 1;
    // Size, place and visibility change in one call, and the messages sent by it are logged before
    // "positioned".
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 1, 1, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    printf("positioned\n");
    QMSG q;
    while (WinGetMsg(hab, &q, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &q);
    printf("loop ended\n");
    WinDestroyWindow(frame);
    // Asks about the handle after the destruction, so 0 means that the frame is really gone.
    printf("destroyed valid=%d\n", (int)WinIsWindow(hab, frame));
    return 0;
}

// ---- peekquit: a peek that finds WM_QUIT leaves it in the queue ----
static MRESULT EXPENTRY QuietProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_USER)
        printf("got WM_USER\n");
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

static int PeekQuit(void)
{
    HWND client;
    HWND frame = StdWindow("ProbeQuiet", QuietProc, 0, &client);
    // The queue starts as WM_USER, WM_CLOSE, WM_USER. Handling WM_CLOSE posts WM_QUIT behind the
    // second WM_USER, so "got WM_USER" is due twice before the peek meets WM_QUIT.
    WinPostMsg(client, WM_USER, 0, 0);
    WinPostMsg(client, WM_CLOSE, 0, 0);
    WinPostMsg(client, WM_USER, 0, 0);
    QMSG q;
    int rounds = 0;
    // The limit of 20 rounds ends the loop even if WM_QUIT does not turn up.
    while (WinPeekMsg(hab, &q, NULLHANDLE, 0, 0, PM_NOREMOVE) && rounds++ < 20)
    {
        if (q.msg == WM_QUIT)
        {
            printf("peek found WM_QUIT\n");
            break;
        }
        // Takes out the message that the peek only looked at; otherwise the next peek would find
        // the same one again.
        WinGetMsg(hab, &q, NULLHANDLE, 0, 0);
        WinDispatchMsg(hab, &q);
    }
    // A second look after the first peek found WM_QUIT, to show that peeking did not use it up.
    BOOL again = WinPeekMsg(hab, &q, NULLHANDLE, 0, 0, PM_NOREMOVE);
    printf("still there=%d msg=%s\n", (int)(again && q.msg == WM_QUIT), MsgName(q.msg));
    // For WM_QUIT this returns 0 and takes the message out, so the peek after it should find an
    // empty queue.
    BOOL got = WinGetMsg(hab, &q, NULLHANDLE, 0, 0);
    printf("getmsg=%d msg=%s\n", (int)got, MsgName(q.msg));
    printf("then empty=%d\n", !WinPeekMsg(hab, &q, NULLHANDLE, 0, 0, PM_NOREMOVE));
    WinDestroyWindow(frame);
    return 0;
}

// ---- timer: three ticks of a 15-second timer ----
static int ticks;

static MRESULT EXPENTRY TimerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_TIMER)
    {
        ticks++;
        printf("tick %d id=%u at=%lu\n", ticks, (unsigned)SHORT1FROMMP(mp1),
               (unsigned long)WinGetCurrentTime(hab));
        // Ticks are seconds apart, so each line is pushed out as it happens.
        fflush(stdout);
        // The default handling of WM_CLOSE posts WM_QUIT, which ends the loop in Timer after the
        // third tick.
        if (ticks == 3)
            WinSendMsg(hwnd, WM_CLOSE, 0, 0);
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

static int Timer(void)
{
    HWND client;
    HWND frame = StdWindow("ProbeTimer", TimerProc, FCF_TASKLIST, &client);
    printf("start at=%lu\n", (unsigned long)WinGetCurrentTime(hab));
    // 3000 is the timer's id and 15000 its period in milliseconds, so ticks are due about 15, 30
    // and 45 seconds after the start line.
    ULONG id = WinStartTimer(hab, client, 3000, 15000);
    printf("timer=%u\n", (unsigned)id);
    QMSG q;
    while (WinGetMsg(hab, &q, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &q);
    WinDestroyWindow(frame);
    return 0;
}

// ---- dialog: template 100 driven by the user (the input script) ----
typedef struct
{
    ULONG checks;  // bit n: box 2000 + n checked
    ULONG enabled; // bit n: box 2000 + n enabled
    LONG sel;
    char text[256];
    int requireText;
    int systemClose; // the system menu's Close is chosen at once
    int limitText;   // entry field 3000 holds this many bytes ("limitN"; "limit": 5)
    ULONG overflows; // EN_OVERFLOW from 3000, counted rather than printed
} DialogData;

// Set from the creation parameter in WM_INITDLG and points to the static object in Dialog.
static DialogData* data;

// Box 2000 acts as the switch for controls 4000 and 5000: its check state is passed on as their
// enable flag. It runs at the start and again on every click of the box.
static void SetAdapterState(HWND hwnd)
{
    ULONG on = LONGFROMMR(WinSendDlgItemMsg(hwnd, 2000, BM_QUERYCHECK, 0, 0));
    WinEnableWindow(WinWindowFromID(hwnd, 4000), on);
    WinEnableWindow(WinWindowFromID(hwnd, 5000), on);
}

static MRESULT EXPENTRY ProbeDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_INITDLG:
    {
        // Comes first because the calls below can send WM_CONTROL back into this procedure, whose
        // overflow branch uses data.
        data = (DialogData*)PVOIDFROMMP(mp2);
        printf("initdlg param=%d\n", data != 0);
        WinSetDlgItemText(hwnd, 3000, data->text);
        // Bit i sets box 2000 + i: checks of 6 leaves 2000 clear and checks 2001 and 2002.
        for (int i = 0; i < 3; i++)
            WinSendDlgItemMsg(hwnd, 2000 + i, BM_SETCHECK, MPFROMSHORT((data->checks >> i) & 1), 0);
        // Emptied first, so that Alpha, Beta and Gamma get the indexes 0, 1 and 2 that sel refers
        // to.
        WinSendDlgItemMsg(hwnd, 5000, LM_DELETEALL, 0, 0);
        const char* names[] = {"Alpha", "Beta", "Gamma"};
        for (int i = 0; i < 3; i++)
            WinSendDlgItemMsg(hwnd, 5000, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(names[i]));
        // Must follow the inserts, since an index can be selected only once its item exists.
        WinSendDlgItemMsg(hwnd, 5000, LM_SELECTITEM, MPFROMSHORT(data->sel), MPFROMSHORT(TRUE));
        // Reads box 2000, so the check marks have to be set before this.
        SetAdapterState(hwnd);
        for (int i = 0; i < 3; i++)
            WinEnableWindow(WinWindowFromID(hwnd, 2000 + i), (data->enabled >> i) & 1);
        // Applied after the initial text went in, so that text is not held to this limit when it
        // is set.
        if (data->limitText)
            WinSendDlgItemMsg(hwnd, 3000, EM_SETTEXTLIMIT, MPFROMSHORT(data->limitText), 0);
        // Posted, so the close is handled only after initialisation has returned.
        if (data->systemClose)
            WinPostMsg(hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, 0));
        // FALSE says that the focus was not moved here, so the dialog's default choice stands.
        return (MRESULT)FALSE;
    }
    case WM_CONTROL:
        // Overflow notices are left out of the "control" lines; their total is printed on command
        // 1.
        if (SHORT1FROMMP(mp1) == 3000 && SHORT2FROMMP(mp1) == EN_OVERFLOW)
        {
            data->overflows++;
            return 0;
        }
        printf("control %u %u\n", (unsigned)SHORT1FROMMP(mp1), (unsigned)SHORT2FROMMP(mp1));
        if (SHORT1FROMMP(mp1) == 2000 && SHORT2FROMMP(mp1) == BN_CLICKED)
        {
            SetAdapterState(hwnd);
            printf("adapter enabled=%d\n", (int)WinIsWindowEnabled(WinWindowFromID(hwnd, 5000)));
        }
        return 0;
    case WM_COMMAND:
    {
        USHORT cmd = SHORT1FROMMP(mp1);
        printf("command %u\n", (unsigned)cmd);
        if (cmd == 1)
        {
            char text[256] = "";
            WinQueryDlgItemText(hwnd, 3000, sizeof text, text);
            // The cast to SHORT keeps the sign: with nothing selected the list returns 0xFFFF,
            // which prints as -1 and not as 65535.
            LONG sel = (LONG)(SHORT)SHORT1FROMMR(
                WinSendDlgItemMsg(hwnd, 5000, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0));
            ULONG checks = 0;
            // The reverse of the loop in WM_INITDLG: boxes 2000 and 2002 checked give 1 | 4 = 5.
            for (int i = 0; i < 3; i++)
                checks |= (LONGFROMMR(WinSendDlgItemMsg(hwnd, 2000 + i, BM_QUERYCHECK, 0, 0)) & 1)
                          << i;
            printf("values checks=%lu sel=%ld text=[%s]\n", (unsigned long)checks, (long)sel, text);
            if (data->overflows)
                printf("overflows %lu length=%ld\n", (unsigned long)data->overflows,
                       (long)WinQueryWindowTextLength(WinWindowFromID(hwnd, 3000)));
            fflush(stdout);
            if (data->requireText && !text[0])
            {
                ULONG r = WinMessageBox(HWND_DESKTOP, hwnd, "You have not entered a directory.",
                                        "Source Directory", 0, MB_OK | MB_ERROR | MB_MOVEABLE);
                printf("msgbox result=%lu\n", (unsigned long)r);
                // Returns without dismissing, so the dialog stays open for another try after the
                // message box.
                return 0;
            }
            WinDismissDlg(hwnd, 1);
            return 0;
        }
        // Both end the dialog without reading the fields; the command number becomes the result
        // printed by Dialog.
        if (cmd == 2 || cmd == 1000)
        {
            WinDismissDlg(hwnd, cmd);
            return 0;
        }
        break;
    }
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

static int Dialog(int argc, char** argv)
{
    // Static, so fields that no argument sets are zero and the pointer kept in data stays valid.
    static DialogData d;
    d.checks = argc > 0 ? strtoul(argv[0], 0, 0) : 0;
    // Without the argument all three boxes are enabled, as 7 is bits 0 to 2. Base 0 lets the
    // number be given as 7 or 0x7.
    d.enabled = argc > 1 ? strtoul(argv[1], 0, 0) : 7;
    d.sel = argc > 2 ? atol(argv[2]) : 0;
    if (argc > 3)
        snprintf(d.text, sizeof d.text, "%s", argv[3]);
    d.requireText = argc > 4 && !strcmp(argv[4], "require");
    d.systemClose = argc > 4 && !strcmp(argv[4], "sysclose");
    if (argc > 4 && !strncmp(argv[4], "limit", 5))
        d.limitText = argv[4][5] ? atoi(argv[4] + 5) : 5;
    ULONG id = argc > 5 ? strtoul(argv[5], 0, 0) : 100;
    ULONG r = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, ProbeDlgProc, NULLHANDLE, id, &d);
    printf("result %lu\n", (unsigned long)r);
    return 0;
}

// ---- entry CB LIMIT MIN MAX TEXT: an entry field made with control data
// of CB bytes ("none": without any); prints the text it holds and its
// selection ----
static int Entry(int argc, char** argv)
{
    if (argc < 5)
        return 2;
    ENTRYFDATA efd;
    memset(&efd, 0, sizeof efd);
    // For "none" atoi gives 0, which has no effect because no control data is passed then.
    efd.cb = (USHORT)atoi(argv[0]);
    efd.cchEditLimit = (USHORT)atoi(argv[1]);
    efd.ichMinSel = (USHORT)atoi(argv[2]);
    efd.ichMaxSel = (USHORT)atoi(argv[3]);
    HWND client;
    HWND frame = StdWindow("ProbeEntryHost", WinDefWindowProc, 0, &client);
    // The text comes with the creation call, together with the limit and selection in efd, so the
    // first output line shows how these act on each other.
    HWND entry = WinCreateWindow(client, WC_ENTRYFIELD, argv[4], WS_VISIBLE | ES_AUTOSCROLL, 0, 0, 100, 20, client,
                                 HWND_TOP, 3000, strcmp(argv[0], "none") ? &efd : NULL, NULL);
    char text[512] = "";
    WinQueryWindowText(entry, sizeof text, text);
    // The result packs the start of the selection in the low word and its end in the high word.
    MRESULT sel = WinSendMsg(entry, EM_QUERYSEL, 0, 0);
    printf("entry text=[%s] sel=%u,%u\n", text, (unsigned)SHORT1FROMMR(sel), (unsigned)SHORT2FROMMR(sel));
    // Sets the same text again on the existing field, so the output can be compared with what
    // creation left in it.
    WinSetWindowText(entry, argv[4]);
    WinQueryWindowText(entry, sizeof text, text);
    printf("set text=[%s]\n", text);
    WinDestroyWindow(frame);
    return 0;
}

// ---- msgbox ----
static int MsgBox(void)
{
    ULONG r = WinMessageBox(HWND_DESKTOP, HWND_DESKTOP,
                            "Target directory could not be created.\n\nPress OK to cancel the "
                            "installation.",
                            "Installation Error", 0, MB_OK | MB_ERROR | MB_MOVEABLE);
    printf("result %lu\n", (unsigned long)r);
    return 0;
}

// box TEXT TITLE STYLE: a message box of one's own.
static int Box(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    // Base 0 lets the style be written in hex, as in 0x30.
    ULONG r = WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, argv[0], argv[1], 0, strtoul(argv[2], 0, 0));
    printf("result %lu\n", (unsigned long)r);
    return 0;
}

// quitbox: a message box opened while WM_QUIT waits in the queue runs its
// own loop all the same and leaves WM_QUIT where it was.
static int QuitBox(void)
{
    // With no window handle the message goes into this thread's own queue, where it waits while
    // the box runs.
    WinPostMsg(NULLHANDLE, WM_QUIT, 0, 0);
    ULONG r = WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Still here?", "Quit Pending", 0,
                            MB_OKCANCEL | MB_DEFBUTTON2);
    printf("result %lu\n", (unsigned long)r);
    QMSG q;
    // Peeks without removing, so the check itself does not change the queue. q is read only if a
    // message was found, otherwise "none" is printed.
    BOOL got = WinPeekMsg(hab, &q, NULLHANDLE, 0, 0, PM_NOREMOVE);
    printf("queued=%d msg=%s\n", (int)got, got ? MsgName(q.msg) : "none");
    return 0;
}

// ---- recv / send: a sent broadcast between two processes ----
static ULONG busyMs;

static MRESULT EXPENTRY ReceiverProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // The same number that Send broadcasts; sender and receiver must agree on it.
    if (msg == 0x11F5)
    {
        printf("dismiss at=%lu\n", (unsigned long)WinGetCurrentTime(hab));
        fflush(stdout);
        // As the logo does: wait on the clock without processing messages.
        ULONG until = WinGetCurrentTime(hab) + busyMs;
        // Spins without reading the queue: with busyMs at 3000, a "dismiss" at 10000 is followed
        // by a "done" at about 13000. A sender that waits for the reply is held up for as long.
        while (WinGetCurrentTime(hab) < until)
        {
        }
        printf("done at=%lu\n", (unsigned long)WinGetCurrentTime(hab));
        fflush(stdout);
        WinDestroyWindow(hwnd);
        // The window is already destroyed, so WM_QUIT is posted to the queue without a handle.
        WinPostMsg(0, WM_QUIT, 0, 0);
        return 0;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// recv BUSYMS READYFILE: a logo-like modeless dialog that takes LOGOM_DISMISS.
static int Receive(int argc, char** argv, int peekOnly)
{
    busyMs = argc > 0 ? strtoul(argv[0], 0, 0) : 0;
    HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, ReceiverProc, NULLHANDLE, 200, 0);
    WinShowWindow(dlg, TRUE);
    // A file on drive C: tells the test that this process is on the desktop.
    if (argc > 1)
    {
        // Created only after the dialog is loaded and shown, since its existence is the signal; it
        // stays empty.
        FILE* f = fopen(argv[1], "w");
        if (f)
            fclose(f);
    }
    QMSG q;
    if (peekOnly)
    {
        // As a program does between two pieces of work: peek and dispatch only.
        for (;;)
        {
            if (!WinPeekMsg(hab, &q, NULLHANDLE, 0, 0, PM_REMOVE))
                continue;
            // WinPeekMsg reports WM_QUIT like other messages, whereas WinGetMsg returns 0 for it,
            // so this loop has to test for it itself.
            if (q.msg == WM_QUIT)
                break;
            WinDispatchMsg(hab, &q);
        }
    }
    else
        while (WinGetMsg(hab, &q, NULLHANDLE, 0, 0))
            WinDispatchMsg(hab, &q);
    printf("receiver ended\n");
    return 0;
}

// mute MS READYFILE: a PM process with a queue but no window, that reads no
// messages for MS of machine time (as a program busy with other work).
static int Mute(int argc, char** argv)
{
    ULONG ms = argc > 0 ? strtoul(argv[0], 0, 0) : 0;
    if (argc > 1)
    {
        FILE* f = fopen(argv[1], "w");
        if (f)
            fclose(f);
    }
    // Computed after the file is made, so the silent time counts from the signal onwards.
    ULONG until = WinGetCurrentTime(hab) + ms;
    while (WinGetCurrentTime(hab) < until)
    {
    }
    return 0;
}

// Serves both "send" and "post", which differ only in how. The two times show whether the call
// waited: a sent broadcast includes the time receivers spend on the message, a posted one does not
// wait for them.
static int Send(ULONG how)
{
    WinRegisterClass(hab, "ProbeSender", WinDefWindowProc, 0, 0);
    ULONG fcf = FCF_TASKLIST;
    HWND client;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "ProbeSender", "", 0, 0, 0, &client);
    ULONG before = WinGetCurrentTime(hab);
    // BMSG_FRAMEONLY limits the broadcast to frame windows, which the dialog loaded by Receive is
    // as well.
    BOOL ok = WinBroadcastMsg(HWND_DESKTOP, 0x11F5, 0, 0, how | BMSG_FRAMEONLY);
    ULONG after = WinGetCurrentTime(hab);
    printf("sent ok=%d before=%lu after=%lu\n", (int)ok, (unsigned long)before,
           (unsigned long)after);
    WinDestroyWindow(frame);
    return 0;
}

// ---- modeless: WM_CLOSE of a modeless dialog only hides it ----
static MRESULT EXPENTRY ModelessProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_TIMER)
    {
        // Tells whether the dialog is still shown when the timer fires, then ends the loop; this
        // is the scenario's way out, as a close only hides the dialog.
        printf("timer visible=%d\n", (int)WinIsWindowVisible(hwnd));
        WinPostMsg(0, WM_QUIT, 0, 0);
        return 0;
    }
    if (msg == WM_BUTTON1DOWN)
    {
        printf("clicked\n");
        WinSetActiveWindow(HWND_DESKTOP, hwnd);
    }
    // Prints the command but does not return, so the default dialog procedure still gets it.
    if (msg == WM_COMMAND)
        printf("command %u\n", (unsigned)SHORT1FROMMP(mp1));
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

static int Modeless(int closeIt)
{
    HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, ModelessProc, NULLHANDLE, 200, 0);
    printf("loaded=%d visible=%d\n", dlg != 0, (int)WinIsWindowVisible(dlg));
    WinSetWindowPos(dlg, HWND_TOP, 100, 100, 200, 100, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    WinStartTimer(hab, dlg, 1, 1000);
    // Sent, so the close has been handled before the loop starts and the timer then sees its
    // effect.
    if (closeIt)
        WinSendMsg(dlg, WM_CLOSE, 0, 0);
    QMSG q;
    while (WinGetMsg(hab, &q, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &q);
    // Checked before the explicit destroy, so 1 shows that the dialog outlived both the close and
    // the loop.
    printf("loop ended valid=%d\n", (int)WinIsWindow(hab, dlg));
    WinDestroyWindow(dlg);
    return 0;
}

// ---- offscreen: a window far larger than the screen, then one moved into view ----
static int offscreenPaints;

static MRESULT EXPENTRY OffscreenProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_PAINT)
    {
        RECTL r;
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &r);
        // r is the area that needs painting, and its right and top edges are the size printed
        // below. The red square is drawn over the white, so it must come second.
        WinFillRect(hps, &r, CLR_WHITE);
        RECTL corner = {0, 0, 20, 20}; // the window's lower left corner
        WinFillRect(hps, &corner, CLR_RED);
        WinEndPaint(hps);
        // The count also selects the next step in the WM_TIMER branch.
        offscreenPaints++;
        printf("paint %d %ldx%ld\n", offscreenPaints, (long)r.xRight, (long)r.yTop);
        fflush(stdout);
        return 0;
    }
    if (msg == WM_TIMER) // the loop has been idle: what was painted is shown
    {
        // The moves apply to the frame, while the timer and the painting belong to its client.
        HWND frame = WinQueryWindow(hwnd, QW_PARENT);
        // After paint 1 the frame becomes 300 by 200 at -10,-10; after paint 2 it moves to 0,0,
        // where the zero size is ignored for lack of SWP_SIZE; after paint 3 the window is closed.
        if (offscreenPaints == 1) // partly below and left of the screen
            WinSetWindowPos(frame, HWND_TOP, -10, -10, 300, 200, SWP_MOVE | SWP_SIZE);
        else if (offscreenPaints == 2) // a move that brings the rest into view
            WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_MOVE);
        else
            WinPostMsg(hwnd, WM_CLOSE, 0, 0);
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

static int Offscreen(void)
{
    HWND client;
    HWND frame = StdWindow("ProbeOffscreen", OffscreenProc, 0, &client);
    // From -50000 with a size of 100000 the frame reaches to 50000 on both axes, so it covers the
    // screen while its lower left corner lies far outside.
    WinSetWindowPos(frame, HWND_TOP, -50000, -50000, 100000, 100000, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    // Repeats every 100 ms, giving each step of the sequence its own tick.
    WinStartTimer(hab, client, 1, 100);
    QMSG q;
    while (WinGetMsg(hab, &q, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &q);
    WinDestroyWindow(frame);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    // Stays 2 if no scenario name matches, the same code as for a missing argument.
    int rc = 2;
    const char* mode = argv[1];
    // Set whatever the scenario is, but only RecordProc reads it; modeless tests the same argument
    // for itself.
    closeInCreate = argc > 2 && !strcmp(argv[2], "close");
    // Scenarios with arguments get argc - 2 and argv + 2, so their own first argument is at index
    // 0.
    if (!strcmp(mode, "order"))
        rc = Order();
    else if (!strcmp(mode, "peekquit"))
        rc = PeekQuit();
    else if (!strcmp(mode, "timer"))
        rc = Timer();
    else if (!strcmp(mode, "dialog"))
        rc = Dialog(argc - 2, argv + 2);
    else if (!strcmp(mode, "entry"))
        rc = Entry(argc - 2, argv + 2);
    else if (!strcmp(mode, "msgbox"))
        rc = MsgBox();
    else if (!strcmp(mode, "box"))
        rc = Box(argc - 2, argv + 2);
    else if (!strcmp(mode, "recv"))
        rc = Receive(argc - 2, argv + 2, 0);
    else if (!strcmp(mode, "recvpeek"))
        rc = Receive(argc - 2, argv + 2, 1);
    else if (!strcmp(mode, "send"))
        rc = Send(BMSG_SEND);
    else if (!strcmp(mode, "quitbox"))
        rc = QuitBox();
    else if (!strcmp(mode, "mute"))
        rc = Mute(argc - 2, argv + 2);
    else if (!strcmp(mode, "post"))
        rc = Send(BMSG_POST);
    else if (!strcmp(mode, "offscreen"))
        rc = Offscreen();
    else if (!strcmp(mode, "modeless"))
        rc = Modeless(argc > 2 && !strcmp(argv[2], "close"));
    // The queue goes before the anchor block it was created under, and only after the scenario is
    // done with its windows.
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return rc;
}
