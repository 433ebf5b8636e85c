// Dialogs from templates: loading, modal processing, the default dialog
// procedure with its keyboard interface, and the dialog-item calls.
//
// Dialog units: one horizontal unit is a quarter of the dialog font's
// average character width, one vertical unit an eighth of its height
// (maximum baseline extent), as the font the graphics layer picks for the
// frame's PP_FONTNAMESIZE (default "8.Helv") reports them. A template's size
// is that of the area inside the frame's border and title bar.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "display.h"
#include "pm_internal.h"

namespace pm
{
namespace
{

struct Units
{
    LONG charW = 8, charH = 16;
    LONG x(LONG du) const { return du * charW / 4; }
    LONG y(LONG du) const { return du * charH / 8; }
};

Units unitsFor(const std::string& font)
{
    Units u;
    FATTRS fat{};
    FONTMETRICS fm{};
    if (os2host::fontForPresParam(font, &fat, &fm) && fm.lAveCharWidth > 0 && fm.lMaxBaselineExt > 0)
    {
        u.charW = fm.lAveCharWidth;
        u.charH = fm.lMaxBaselineExt;
    }
    return u;
}

std::string presParamBytes(const std::vector<os2host::PresParam>& pps)
{
    std::string out;
    auto put = [&](ULONG v) { out.append((const char*)&v, 4); };
    put(0);
    for (const auto& p : pps)
    {
        put(p.id);
        put((ULONG)p.value.size());
        out += p.value;
    }
    ULONG cb = (ULONG)out.size() - 4;
    memcpy(&out[0], &cb, 4);
    return out;
}

PCSZ classOf(const os2host::DialogItem& it)
{
    if (it.classNumber)
        return (PCSZ)(uintptr_t)(0xFFFF0000u | it.classNumber);
    return it.className.c_str();
}

bool dismissedOrGone(HWND h)
{
    Window* w = find(h);
    return !w || !w->dialog || w->dialog->dismissed;
}

bool takesFocus(Window* c)
{
    return c && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED) &&
           !(LONGFROMMR(WinSendMsg(c->hwnd, WM_QUERYDLGCODE, 0, 0)) & DLGC_STATIC);
}

// The dialog's controls in template order, which is the tab order: a
// control brought to the front (an open drop-down list) keeps its place.
std::vector<HWND> controlsOf(HWND dlg)
{
    Window* d = find(dlg);
    if (!d)
        return {};
    if (!d->dialog || d->dialog->items.empty())
        return d->children;
    std::vector<HWND> out;
    for (HWND h : d->dialog->items)
        if (Window* c = find(h); c && !c->destroying)
            out.push_back(h);
    return out;
}

// The focus moved by the keyboard (Tab, Shift+Tab, a mnemonic): an entry
// field that gets it has its whole text selected, ready to be typed over.
void focusByKeyboard(HWND to)
{
    WinSetFocus(HWND_DESKTOP, to);
    if (LONGFROMMR(WinSendMsg(to, WM_QUERYDLGCODE, 0, 0)) & DLGC_ENTRYFIELD)
        WinSendMsg(to, EM_SETSEL, MPFROM2SHORT(0, 0xFFFF), 0);
}

// The next (or previous) WS_TABSTOP control after `from`, wrapping.
HWND nextTabStop(HWND dlg, HWND from, bool back)
{
    std::vector<HWND> c = controlsOf(dlg);
    if (c.empty())
        return 0;
    if (back)
        std::reverse(c.begin(), c.end());
    size_t start = std::find(c.begin(), c.end(), from) - c.begin();
    for (size_t i = 1; i <= c.size(); i++)
    {
        Window* w = find(c[(start + i) % c.size()]);
        if (w && (w->style & WS_TABSTOP) && takesFocus(w))
            return w->hwnd;
    }
    return 0;
}

// Controls of the WS_GROUP group that holds `from`, in template order.
std::vector<HWND> groupOf(HWND dlg, HWND from)
{
    std::vector<HWND> c = controlsOf(dlg);
    size_t at = std::find(c.begin(), c.end(), from) - c.begin();
    if (at >= c.size())
        return {};
    size_t first = at;
    while (first > 0 && !(find(c[first])->style & WS_GROUP))
        first--;
    size_t last = at + 1;
    while (last < c.size() && !(find(c[last])->style & WS_GROUP))
        last++;
    return std::vector<HWND>(c.begin() + first, c.begin() + last);
}

HWND defaultButton(HWND dlg)
{
    for (HWND h : controlsOf(dlg))
        if (Window* w = find(h); w && classNumberOf(w) == kClsButton &&
                                 (w->style & BS_PRIMARYSTYLES) == BS_PUSHBUTTON &&
                                 (w->style & BS_DEFAULT))
            return h;
    return 0;
}

void pressButton(HWND btn)
{
    Window* w = find(btn);
    if (w && (w->style & WS_VISIBLE) && enabledForInput(w))
        WinSendMsg(btn, BM_CLICK, 0, 0);
}

} // namespace

std::string stripMnemonic(std::string_view s, char* mnemonic, size_t* pos)
{
    std::string out;
    *mnemonic = 0;
    *pos = std::string::npos;
    for (size_t i = 0; i < s.size(); i++)
    {
        if (s[i] == '~' && i + 1 < s.size())
        {
            if (s[i + 1] == '~')
            {
                out += '~';
                i++;
                continue;
            }
            if (!*mnemonic)
            {
                *mnemonic = s[i + 1];
                *pos = out.size();
            }
            continue;
        }
        out += s[i];
    }
    return out;
}

HWND dialogOf(HWND control)
{
    Window* w = find(control);
    while (w && !w->dialog)
        w = w->parent == HWND_DESKTOP ? nullptr : find(w->parent);
    return w ? w->hwnd : 0;
}

bool dialogChar(HWND dlg, MPARAM mp1, MPARAM mp2)
{
    ULONG fs = SHORT1FROMMP(mp1);
    if (fs & KC_KEYUP)
        return false;
    USHORT vk = (fs & KC_VIRTUALKEY) ? SHORT2FROMMP(mp2) : 0;
    USHORT ch = (fs & KC_CHAR) ? SHORT1FROMMP(mp2) : 0;
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    if (dialogOf(focus) != dlg)
        focus = 0;
    switch (vk)
    {
    case VK_TAB:
    case VK_BACKTAB:
    {
        bool back = vk == VK_BACKTAB || (fs & KC_SHIFT);
        if (HWND n = nextTabStop(dlg, focus, back))
            focusByKeyboard(n);
        return true;
    }
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT:
    {
        std::vector<HWND> g = groupOf(dlg, focus);
        if (g.size() < 2)
            return true;
        bool back = vk == VK_UP || vk == VK_LEFT;
        if (back)
            std::reverse(g.begin(), g.end());
        size_t at = std::find(g.begin(), g.end(), focus) - g.begin();
        for (size_t i = 1; i < g.size(); i++)
            if (Window* w = find(g[(at + i) % g.size()]); takesFocus(w))
            {
                WinSetFocus(HWND_DESKTOP, w->hwnd);
                break;
            }
        return true;
    }
    case VK_ENTER:
    case VK_NEWLINE:
        if (HWND b = defaultButton(dlg))
            pressButton(b);
        else
            WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_OTHER, 0));
        return true;
    case VK_ESC:
        WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, 0));
        return true;
    }
    if (!ch || ch < 0x20 || (fs & KC_CTRL))
        return false;
    // Mnemonics take Alt, except while the focus is on a button (push
    // button, check box, radio button), which takes no letters itself.
    if (!(fs & KC_ALT) && classNumberOf(find(focus)) != kClsButton)
        return false;
    // Mnemonics: the marked letter of a control, without regard to case.
    std::vector<HWND> c = controlsOf(dlg);
    for (size_t i = 0; i < c.size(); i++)
    {
        Window* w = find(c[i]);
        if (!w || !(w->style & WS_VISIBLE))
            continue;
        char mn;
        size_t pos;
        stripMnemonic(w->text, &mn, &pos);
        if (!mn || std::toupper((unsigned char)mn) != std::toupper((unsigned char)ch))
            continue;
        if (!enabledForInput(w))
            return true; // a disabled control takes no input
        ULONG code = LONGFROMMR(WinSendMsg(w->hwnd, WM_QUERYDLGCODE, 0, 0));
        if (code & DLGC_STATIC)
        {
            // A label hands the focus to the control after it.
            for (size_t j = i + 1; j < c.size(); j++)
                if (Window* n = find(c[j]); takesFocus(n))
                {
                    focusByKeyboard(n->hwnd);
                    break;
                }
            return true;
        }
        if (code & DLGC_BUTTON)
        {
            WinSetFocus(HWND_DESKTOP, w->hwnd);
            pressButton(w->hwnd);
            return true;
        }
        focusByKeyboard(w->hwnd);
        return true;
    }
    return false;
}

} // namespace pm

using namespace pm;

HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod,
                       ULONG idDlg, PVOID pCreateParams)
{
    if (long v; os2host::fault("WinLoadDlg", std::to_string(idDlg), &v))
        return (HWND)v;
    os2host::DialogTemplate t;
    if (!os2host::loadDialogTemplate(hmod, idDlg, &t))
        return 0;
    const os2host::DialogItem& f = t.frame;
    std::string font = "8.Helv";
    for (const auto& p : f.presParams)
        if (p.id == PP_FONTNAMESIZE)
        {
            font = p.value;
            while (!font.empty() && font.back() == '\0')
                font.pop_back();
        }
    Units u = unitsFor(font);
    std::string framePP = presParamBytes(f.presParams);
    ULONG fcf = f.frameFlags;
    // The template's size is the area inside the border and title bar; the
    // controls are placed from its lower left corner.
    Window shape;
    shape.frameFlags = fcf;
    shape.style = f.style;
    LONG l, b, r, top;
    frameInsets(&shape, &l, &b, &r, &top);
    deferCreateJournal = true;
    HWND dlg = WinCreateWindow(hwndParent, WC_FRAME, f.text.c_str(), f.style & ~WS_VISIBLE,
                               u.x(f.x), u.y(f.y), u.x(f.cx) + l + r, u.y(f.cy) + b + top, hwndOwner,
                               HWND_TOP, f.id, &fcf,
                               f.presParams.empty() ? nullptr : framePP.data());
    deferCreateJournal = false;
    Window* d = find(dlg);
    if (!d)
        return 0;
    d->frameFlags = fcf;
    d->dialog = std::make_unique<DialogState>();
    d->dialog->templateId = idDlg;
    d->dialog->module = hmod;
    journalWindow("create", d);
    for (const os2host::DialogItem& it : f.children)
    {
        std::string pp = presParamBytes(it.presParams);
        HWND c = WinCreateWindow(dlg, classOf(it), it.text.c_str(), it.style, l + u.x(it.x), b + u.y(it.y),
                                 u.x(it.cx), u.y(it.cy), dlg, HWND_TOP, it.id, nullptr,
                                 it.presParams.empty() ? nullptr : pp.data());
        if (!c)
        {
            WinDestroyWindow(dlg);
            return 0;
        }
        d->dialog->items.push_back(c);
    }
    // The dialog procedure takes over the frame; WinDefDlgProc falls back on it.
    d->proc = pfnDlgProc ? pfnDlgProc : WinDefDlgProc;
    HWND first = nextTabStop(dlg, 0, false);
    d->dialog->defaultFocus = first;
    MRESULT keep = WinSendMsg(dlg, WM_INITDLG, MPFROMHWND(first), pCreateParams);
    d = find(dlg);
    if (!d)
        return 0;
    // FALSE from WM_INITDLG: the dialog manager sets the focus itself.
    if (!keep && first && find(first) && (f.style & WS_VISIBLE))
        WinSetFocus(HWND_DESKTOP, first);
    if (f.style & WS_VISIBLE)
        WinShowWindow(dlg, TRUE);
    return dlg;
}

ULONG WinProcessDlg(HWND hwndDlg)
{
    Window* d = find(hwndDlg);
    if (!d || !d->dialog)
        return DID_ERROR;
    d->dialog->modal = true;
    HWND focusBefore = WinQueryFocus(HWND_DESKTOP);
    HWND owner = d->owner;
    Window* o = find(owner);
    bool disabledOwner = o && !(o->style & WS_DISABLED);
    if (disabledOwner)
        WinEnableWindow(owner, FALSE);
    if (!(d->style & WS_VISIBLE))
        WinShowWindow(hwndDlg, TRUE);
    WinSetActiveWindow(HWND_DESKTOP, hwndDlg);
    if (d->dialog->defaultFocus && find(d->dialog->defaultFocus) &&
        dialogOf(WinQueryFocus(HWND_DESKTOP)) != hwndDlg)
        WinSetFocus(HWND_DESKTOP, d->dialog->defaultFocus);
    modalLoop(hwndDlg, dismissedOrGone);
    ULONG result = DID_ERROR;
    if (Window* again = find(hwndDlg))
    {
        result = again->dialog->result;
        WinShowWindow(hwndDlg, FALSE);
    }
    if (disabledOwner && find(owner))
    {
        WinEnableWindow(owner, TRUE);
        WinSetActiveWindow(HWND_DESKTOP, owner);
    }
    if (find(focusBefore) && dialogOf(focusBefore) != hwndDlg && WinIsWindowEnabled(focusBefore))
        WinSetFocus(HWND_DESKTOP, focusBefore);
    return result;
}

namespace
{
// What the user left in a dialog's controls when it ended, for the journal:
// each control's id, kind, text, and its check state or list selection.
std::string controlStates(HWND dlg)
{
    using namespace pm;
    std::string out = "[";
    // In template order, whatever the stacking (an opened list comes to the front).
    std::vector<HWND> todo = controlsOf(dlg);
    for (size_t i = 0; i < todo.size(); i++)
    {
        Window* c = find(todo[i]);
        if (!c)
            continue;
        todo.insert(todo.end(), c->children.begin(), c->children.end());
        ULONG number = classNumberOf(c);
        ULONG kind = c->style & BS_PRIMARYSTYLES;
        const char* name = number == kClsEntry   ? "entry"
                           : number == kClsCombo ? "combo"
                           : number == kClsStatic ? "static"
                           : number != kClsButton ? "window"
                           : kind == BS_PUSHBUTTON || kind == BS_USERBUTTON ? "button"
                           : kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON ? "radio"
                                                                                  : "checkbox";
        if (number == kClsStatic || !c->id)
            continue;
        os2host::JsonFields f;
        f.add("id", (int64_t)c->id).add("kind", name).add("text", std::string_view(c->text));
        f.add("enabled", enabledForInput(c));
        if (number == kClsButton && kind != BS_PUSHBUTTON && kind != BS_USERBUTTON)
            f.add("checked", (int64_t)SHORT1FROMMR(WinSendMsg(c->hwnd, BM_QUERYCHECK, 0, 0)));
        if (number == kClsCombo)
        {
            SHORT sel = (SHORT)SHORT1FROMMR(WinSendMsg(c->hwnd, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0));
            f.add("selection", (int64_t)sel);
            if (sel >= 0)
            {
                char item[256] = "";
                WinSendMsg(c->hwnd, LM_QUERYITEMTEXT, MPFROM2SHORT(sel, sizeof item), MPFROMP(item));
                f.add("selected", std::string_view(item));
            }
        }
        // The fields come with a leading comma each.
        out += (out.size() > 1 ? ",{" : "{") + f.text().substr(1) + "}";
    }
    return out + "]";
}
} // namespace

void pm::noteInput(HWND top, const char* by, int inputLine)
{
    Window* w = find(top);
    if (!w || !w->dialog)
        return;
    w->dialog->answeredBy = by;
    w->dialog->inputLine = inputLine;
}

pm::Answer pm::answerOf(HWND dlg)
{
    Answer a;
    if (Window* w = find(dlg); w && w->dialog && w->dialog->answeredBy)
        a = Answer{w->dialog->answeredBy, w->dialog->inputLine};
    return a;
}

void pm::addAnswer(os2host::JsonFields& f, const Answer& a)
{
    f.add("answeredBy", a.by);
    if (std::string_view(a.by) == "script")
        f.add("inputLine", (int64_t)a.inputLine);
}

ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod,
                       ULONG idDlg, PVOID pCreateParams)
{
    HWND dlg = WinLoadDlg(hwndParent, hwndOwner, pfnDlgProc, hmod, idDlg, pCreateParams);
    ULONG result = dlg ? WinProcessDlg(dlg) : DID_ERROR;
    std::string controls = dlg && os2host::journalOn() ? controlStates(dlg) : std::string("[]");
    pm::Answer answer = pm::answerOf(dlg);
    if (dlg)
        WinDestroyWindow(dlg);
    if (os2host::journalOn())
    {
        os2host::JsonFields f;
        f.add("template", (int64_t)idDlg).add("result", (int64_t)result).addRaw("controls", controls);
        pm::addAnswer(f, answer);
        os2host::journal("dialog", f);
    }
    return result;
}

BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult)
{
    Window* d = find(hwndDlg);
    if (!d || !d->dialog)
        return FALSE;
    d->dialog->dismissed = true;
    d->dialog->result = usResult;
    // A modeless dialog is only hidden; a modal one ends its loop.
    if (!d->dialog->modal)
        WinShowWindow(hwndDlg, FALSE);
    return TRUE;
}

MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window* d = find(hwndDlg);
    if (!d)
        return 0;
    switch (msg)
    {
    case WM_INITDLG: return 0;
    case WM_COMMAND:
        WinDismissDlg(hwndDlg, SHORT1FROMMP(mp1));
        return 0;
    case WM_CLOSE:
        WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, 0));
        return 0;
    case WM_SYSCOMMAND:
        if (SHORT1FROMMP(mp1) == SC_CLOSE)
        {
            WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_MENU, 0));
            return 0;
        }
        return 0;
    case WM_CHAR:
        return dialogChar(hwndDlg, mp1, mp2) ? (MRESULT)1 : 0;
    case WM_CONTROL:
        return 0;
    }
    return framePrc(hwndDlg, msg, mp1, mp2);
}

BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText)
{
    return WinSetWindowText(WinWindowFromID(hwndDlg, idItem), pszText);
}

// The API declares the buffer const, but it is the caller's buffer for the
// text.
ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PCSZ pchBuffer)
{
    PCH buffer = const_cast<PCH>(pchBuffer);
    HWND item = WinWindowFromID(hwndDlg, idItem);
    if (!item)
    {
        if (buffer && cchBufferMax > 0)
            buffer[0] = 0;
        return 0;
    }
    return (ULONG)WinQueryWindowText(item, cchBufferMax, buffer);
}

MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return WinSendMsg(WinWindowFromID(hwndDlg, idItem), msg, mp1, mp2);
}
