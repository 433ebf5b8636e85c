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
std::vector<std::string> splitActions(const std::string& line)
{
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); i++)
    {
        char c = line[i];
        if (c == '"' && !(i > 0 && line[i - 1] == '\\'))
            quoted = !quoted;
        if (c == ';' && !quoted)
        {
            out.push_back(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    out.push_back(cur);
    return out;
}

std::vector<std::string> words(const std::string& action, std::string* quotedText)
{
    std::vector<std::string> w;
    size_t i = 0;
    while (i < action.size())
    {
        if (std::isspace((unsigned char)action[i]))
        {
            i++;
            continue;
        }
        if (action[i] == '"')
        {
            // Backslashes are path separators here; only \" stands for a quote.
            std::string t;
            for (i++; i < action.size() && action[i] != '"'; i++)
            {
                if (action[i] == '\\' && i + 1 < action.size() && action[i + 1] == '"')
                    i++;
                t += action[i];
            }
            i++;
            *quotedText = t;
            w.push_back("\"");
            continue;
        }
        size_t j = i;
        while (j < action.size() && !std::isspace((unsigned char)action[j]))
            j++;
        w.push_back(action.substr(i, j - i));
        i = j;
    }
    return w;
}

bool keyOf(std::string name, USHORT* vk, USHORT* ch, ULONG* flags)
{
    *vk = 0;
    *ch = 0;
    *flags = 0;
    if (name.size() == 1)
    {
        *ch = (unsigned char)name[0];
        return true;
    }
    for (char& c : name)
        c = (char)std::tolower((unsigned char)c);
    struct K
    {
        const char* n;
        USHORT vk;
        USHORT ch;
    };
    static const K keys[] = {{"enter", VK_NEWLINE, '\r'}, {"esc", VK_ESC, 0x1b},
                             {"escape", VK_ESC, 0x1b},     {"tab", VK_TAB, '\t'},
                             {"backtab", VK_BACKTAB, 0},   {"shift+tab", VK_BACKTAB, 0},
                             {"space", VK_SPACE, ' '},     {"up", VK_UP, 0},
                             {"down", VK_DOWN, 0},         {"left", VK_LEFT, 0},
                             {"right", VK_RIGHT, 0},       {"home", VK_HOME, 0},
                             {"end", VK_END, 0},           {"backspace", VK_BACKSPACE, 8},
                             {"delete", VK_DELETE, 0}};
    for (const K& k : keys)
        if (name == k.n)
        {
            *vk = k.vk;
            *ch = k.ch;
            if (name == "shift+tab")
                *flags = KC_SHIFT;
            return true;
        }
    return false;
}

// Each action is carried out, and what it caused is dispatched, before the
// next: a Tab moves the focus before the Space that follows it is typed.
void perform(HWND hwnd, const std::string& line)
{
    for (const std::string& action : splitActions(line))
    {
        Window* target = find(hwnd);
        if (!target || (target->dialog && target->dialog->dismissed))
            return;
        std::string text;
        std::vector<std::string> w = words(action, &text);
        if (w.empty())
            continue;
        std::string verb = w[0];
        HWND item = w.size() > 1 ? WinWindowFromID(hwnd, (ULONG)atol(w[1].c_str())) : 0;
        if (verb == "press" && w.size() > 1)
        {
            Window* c = find(item);
            if (c && classNumberOf(c) == kClsButton)
                userClick(item);
            else
                WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(atol(w[1].c_str())),
                           MPFROM2SHORT(CMDSRC_OTHER, 0));
        }
        else if ((verb == "check" || verb == "uncheck") && item)
        {
            ULONG want = verb == "check" ? 1 : 0;
            if ((LONGFROMMR(WinSendMsg(item, BM_QUERYCHECK, 0, 0)) != 0) != (want != 0))
                userClick(item);
        }
        else if (verb == "select" && item && w.size() > 2)
            userSelect(item, atol(w[2].c_str()));
        else if (verb == "text" && item)
            userType(item, text);
        else if (verb == "key" && w.size() > 1)
        {
            USHORT vk, ch;
            ULONG flags;
            if (keyOf(w[1], &vk, &ch, &flags))
                userKey(hwnd, vk, ch, flags);
        }
        else if (verb == "click")
            userClick(item ? item : hwnd);
        dispatchPending();
    }
}

HWND defaultButtonOf(HWND dlg)
{
    Window* d = find(dlg);
    return d && d->dialog ? d->dialog->defaultFocus : 0;
}

bool idle(Waiting what, HWND hwnd)
{
    std::string line;
    if (what == Waiting::ModalDialog)
    {
        Window* d = find(hwnd);
        if (!d || !d->dialog)
            return false;
        if (os2host::takeInputLine("dialog " + std::to_string(d->dialog->templateId), &line))
        {
            perform(hwnd, line);
            return true;
        }
        // Unattended: Enter once, then Esc; a dialog that ignores both is
        // cancelled, so that no run waits forever.
        if (!d->dialog->triedEnter)
        {
            d->dialog->triedEnter = true;
            userKey(hwnd, VK_NEWLINE, '\r', 0);
        }
        else if (!d->dialog->triedEsc)
        {
            d->dialog->triedEsc = true;
            userKey(hwnd, VK_ESC, 0x1b, 0);
        }
        else
            WinDismissDlg(hwnd, DID_CANCEL);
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
            userClick(def);
        }
        else
            WinDismissDlg(hwnd, def ? find(def)->id : MBID_OK);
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

} // namespace

} // namespace display

void pm::playInputActions(HWND hwnd, const std::string& actions)
{
    display::perform(hwnd, actions);
}

namespace display
{

const Backend headlessBackend = {
    "headless", init, noWindow, noWindow, shown, moved, noWindow, present, noFd, noEvents, idle,
};

} // namespace display
