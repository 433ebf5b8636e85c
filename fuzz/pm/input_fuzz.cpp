// The input script on arbitrary bytes: its lines are read as the layer reads
// the file, and the actions of each line are played, as the user's, on a
// dialog with a control of each kind.
#define INCL_WIN
#include <os2.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_machine.h"
#include "pm_internal.h"

namespace
{
HAB hab;

MRESULT EXPENTRY DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_COMMAND)
    {
        WinDismissDlg(hwnd, SHORT1FROMMP(mp1));
        return 0;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// A target as the script reader gives it: lower case, single blanks inside.
bool normal(const std::string& t)
{
    if (!t.empty() && (t.front() == ' ' || t.back() == ' '))
        return false;
    for (size_t i = 0; i < t.size(); ++i)
        if ((t[i] >= 'A' && t[i] <= 'Z') || t[i] == '\t' || (t[i] == ' ' && i > 0 && t[i - 1] == ' '))
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    FuzzMachine(argv);
    hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text((const char*)data, size);
    std::vector<os2host::InputLine> lines;
    int bad = 0;
    std::string error;
    if (!os2host::parseInputScript(text, &lines, &bad, &error))
    {
        // A refused script names a line of the text and says what is wrong.
        size_t count = 1;
        for (char c : text)
            count += c == '\n';
        if (bad < 1 || (size_t)bad > count || error.empty())
            std::abort();
        return 0;
    }
    HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, DialogProc, NULLHANDLE, 100, nullptr);
    if (!dlg)
        std::abort();
    WinShowWindow(dlg, TRUE);
    int played = 0;
    for (const os2host::InputLine& l : lines)
    {
        if (!normal(l.target) || l.actions.empty() || l.number < 1)
            std::abort();
        if (played < 32 && WinIsWindowVisible(dlg) && pm::playInputActions(dlg, l))
            played++;
    }
    WinDestroyWindow(dlg);
    return 0;
}
