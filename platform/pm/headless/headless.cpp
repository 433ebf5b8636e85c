// The headless display: no screen. Top-level windows that have been painted
// anew are written as PNG files when OS2HOST_SNAPSHOTS names a folder, and
// the input script (OS2HOST_INPUT) plays the user in dialogs, message boxes
// and the logo window, through the controls' own behaviour.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "display.h"
#include "pm_internal.h"

namespace display
{
namespace
{
using namespace pm;

bool init() { return true; }
void noWindow(HWND) {}
void shown(HWND, bool) {}
void moved(HWND, LONG, LONG, LONG, LONG) {}
int noFd() { return -1; }
void noEvents() {}

std::string describe(const Window* w)
{
    if (w->dialog && w->dialog->isMessageBox)
        return "msgbox";
    if (w->dialog)
        return "dialog" + std::to_string(w->dialog->templateId);
    std::string n;
    for (char c : !w->journalClass.empty() ? w->journalClass : w->cls ? w->cls->name : std::string())
        n += std::isalnum((unsigned char)c) ? c : '_';
    return n.empty() ? "window" : n;
}

void present(HWND top, const os2host::Surface& surface, RECTL)
{
    const std::string& dir = os2host::settings().snapshots;
    Window* w = find(top);
    if (dir.empty() || !w || surface.cx <= 0 || surface.cy <= 0)
        return;
    // Only what a user could see: a shown window larger than one pel (the
    // launcher's 1 x 1 main window is there for its messages, not to look at).
    if (!(w->style & WS_VISIBLE) || (w->cx <= 1 && w->cy <= 1))
        return;
    // Machine time first, so that names sort in the order they were taken.
    char name[200];
    snprintf(name, sizeof name, "%010llu-%s-%08x-%s-%04u.png",
             (unsigned long long)os2host::clockMs64(), os2host::moduleName().c_str(),
             (unsigned)top, describe(w).c_str(), (unsigned)w->snapshotCount);
    std::string file = dir + "/" + name;
    if (!os2host::writePng(surface, file))
        return;
    os2host::journal("snapshot",
                     os2host::JsonFields().add("file", std::string_view(file)).add("handle", (int64_t)top));
}

// ---- the input script ----
// Every control a line's actions are aimed at must be in the window that
// takes the line; a line for another dialog's controls is a mistake in the
// script, and carrying out the rest of it would answer the dialog wrongly.
const os2host::InputAction* missingControl(HWND hwnd, const os2host::InputLine& line)
{
    for (const os2host::InputAction& a : line.actions)
        if (ULONG id = a.control(); id && !WinWindowFromID(hwnd, id))
            return &a;
    return nullptr;
}

void checkControls(HWND hwnd, const os2host::InputLine& line)
{
    if (const os2host::InputAction* a = missingControl(hwnd, line))
        os2host::inputScriptError(line.number, "'" + line.target + "' has no control " +
                                                   std::to_string(a->control()) + " (" + a->verb + " " +
                                                   a->args[0] + ")");
}

// Each action is carried out, and what it caused is dispatched, before the
// next: a Tab moves the focus before the Space that follows it is typed.
void perform(HWND hwnd, const os2host::InputLine& line)
{
    checkControls(hwnd, line);
    noteInput(hwnd, "script", line.number);
    for (const os2host::InputAction& a : line.actions)
    {
        Window* target = find(hwnd);
        if (!target || (target->dialog && target->dialog->dismissed))
            return;
        const std::string& verb = a.verb;
        HWND item = a.control() ? WinWindowFromID(hwnd, a.control()) : 0;
        if (verb == "press")
        {
            Window* c = find(item);
            if (c && classNumberOf(c) == kClsButton)
                userClick(item);
            else
                WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(a.control()), MPFROM2SHORT(CMDSRC_OTHER, 0));
        }
        else if (verb == "check" || verb == "uncheck")
        {
            ULONG want = verb == "check" ? 1 : 0;
            if ((LONGFROMMR(WinSendMsg(item, BM_QUERYCHECK, 0, 0)) != 0) != (want != 0))
                userClick(item);
        }
        else if (verb == "select")
            userSelect(item, std::atol(a.args[1].c_str()));
        else if (verb == "open")
        {
            // A click on the list's drop-down button.
            Window* c = find(item);
            if (c && classNumberOf(c) == kClsCombo && visibleOnScreen(c))
                userClickAt(item, dropButtonOf(item), 1);
        }
        else if (verb == "text")
            userType(item, a.text);
        else if (verb == "type")
            userChars(hwnd, a.text);
        else if (verb == "key")
        {
            // All the keys at once, as fast typing gives them: each finds
            // its window only when its turn comes.
            for (const std::string& name : a.args)
            {
                USHORT vk, ch;
                ULONG flags;
                if (os2host::inputKey(name, &vk, &ch, &flags))
                    userKey(hwnd, vk, ch, flags);
            }
        }
        else if (verb == "click" || verb == "dblclick")
        {
            std::vector<LONG> at = a.numbers();
            HWND on = item ? item : hwnd;
            if (at.size() == 2)
                userClickAt(on, POINTL{at[0], at[1]}, verb == "click" ? 1 : 2);
            else
                for (int i = verb == "click" ? 1 : 2; i > 0; i--)
                    userClick(on);
        }
        else if (verb == "drag")
        {
            std::vector<LONG> at = a.numbers();
            HWND on = item ? item : hwnd;
            userDrag(on, POINTL{at[0], at[1]}, POINTL{at[2], at[3]});
        }
        dispatchPending();
    }
}

// The unattended answer of a window the script has no line for: noted as
// its answer and journaled as an input event.
void giveDefault(HWND hwnd, const std::string& target, const char* given)
{
    noteInput(hwnd, "default");
    os2host::journal(
        "input",
        os2host::JsonFields().add("action", "default").add("target", std::string_view(target)).add("given", given));
}

HWND defaultButtonOf(HWND dlg)
{
    Window* d = find(dlg);
    return d && d->dialog ? d->dialog->defaultFocus : 0;
}

bool idle(Waiting what, HWND hwnd)
{
    os2host::InputLine line;
    if (what == Waiting::ModalDialog)
    {
        Window* d = find(hwnd);
        if (!d || !d->dialog)
            return false;
        std::string target = "dialog " + std::to_string(d->dialog->templateId);
        if (os2host::takeInputLine(target, &line))
        {
            perform(hwnd, line);
            return true;
        }
        // Unattended: Enter once, then Esc; a dialog that ignores both is
        // cancelled, so that no run waits forever.
        if (!d->dialog->triedEnter)
        {
            d->dialog->triedEnter = true;
            giveDefault(hwnd, target, "Enter");
            userKey(hwnd, VK_NEWLINE, '\r', 0);
        }
        else if (!d->dialog->triedEsc)
        {
            d->dialog->triedEsc = true;
            giveDefault(hwnd, target, "Esc");
            userKey(hwnd, VK_ESC, 0x1b, 0);
        }
        else
        {
            giveDefault(hwnd, target, "cancelled");
            WinDismissDlg(hwnd, DID_CANCEL);
        }
        return true;
    }
    if (what == Waiting::MessageBox)
    {
        Window* d = find(hwnd);
        if (!d || !d->dialog)
            return false;
        if (os2host::takeInputLine("msgbox", &line))
        {
            perform(hwnd, line);
            return true;
        }
        HWND def = defaultButtonOf(hwnd);
        if (!d->dialog->triedEnter && def)
        {
            d->dialog->triedEnter = true;
            giveDefault(hwnd, "msgbox", "default button");
            userClick(def);
        }
        else
        {
            giveDefault(hwnd, "msgbox", "dismissed");
            WinDismissDlg(hwnd, def ? find(def)->id : MBID_OK);
        }
        return true;
    }
    // The program's own loop: the "logo" is the process's visible modeless
    // dialog; it takes every line addressed to it, in order, once it is up.
    for (HWND h : topLevelWindows())
    {
        Window* w = find(h);
        if (!w || !w->dialog || w->dialog->modal || w->dialog->isMessageBox ||
            !(w->style & WS_VISIBLE) || w->dialog->logoScriptDone)
            continue;
        if (os2host::takeInputLine("logo", &line))
        {
            perform(h, line);
            return true;
        }
        w->dialog->logoScriptDone = true;
    }
    return false;
}

// No clipboard of its own: the machine's is the only one.
void noClipboardPut(const std::string&) {}
bool noClipboardGet(std::string*) { return false; }
void notBusy(bool) {}
void silent(ULONG) {}

} // namespace

} // namespace display

bool pm::playInputActions(HWND hwnd, const os2host::InputLine& line)
{
    if (display::missingControl(hwnd, line))
        return false;
    display::perform(hwnd, line);
    return true;
}

namespace display
{

const Backend headlessBackend = {
    "headless", init, noWindow, noWindow, shown, moved, noWindow, present, noFd, noEvents, idle,
    noClipboardPut, noClipboardGet, notBusy, silent,
};

} // namespace display
