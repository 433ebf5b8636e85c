// Message boxes, string resources and character stepping.
#include <algorithm>
#include <cstring>

#include "display.h"
#include "pm_internal.h"

namespace pm
{
namespace
{
// The tilde in the text marks the mnemonic. The id is the button's window id, arrives with
// WM_COMMAND and ends up as the result of WinMessageBox.
struct BoxButton
{
    const char* text;
    ULONG id;
};

// Buttons come in left to right order, and the default button is an index into it. The list is
// never empty: a style not named here gets a lone OK, and WinMessageBox relies on that when it
// computes size() - 1.
std::vector<BoxButton> buttonsOf(ULONG style)
{
    switch (style & 0x000F)
    {
    case MB_OKCANCEL: return {{"~OK", MBID_OK}, {"~Cancel", MBID_CANCEL}};
    case MB_RETRYCANCEL: return {{"~Retry", MBID_RETRY}, {"~Cancel", MBID_CANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{"~Abort", MBID_ABORT}, {"~Retry", MBID_RETRY}, {"~Ignore", MBID_IGNORE}};
    case MB_YESNO: return {{"~Yes", MBID_YES}, {"~No", MBID_NO}};
    case MB_YESNOCANCEL: return {{"~Yes", MBID_YES}, {"~No", MBID_NO}, {"~Cancel", MBID_CANCEL}};
    case MB_CANCEL: return {{"~Cancel", MBID_CANCEL}};
    case MB_ENTER: return {{"~Enter", MBID_ENTER}};
    case MB_ENTERCANCEL: return {{"~Enter", MBID_ENTER}, {"~Cancel", MBID_CANCEL}};
    }
    return {{"~OK", MBID_OK}};
}

// Reads the second group of four style bits; 0 means a box without an icon, which also takes its
// space out of the layout.
LONG iconOf(ULONG style)
{
    switch (style & 0x00F0)
    {
    case MB_ICONQUESTION: return SPTR_ICONQUESTION;
    case MB_ICONEXCLAMATION: return SPTR_ICONWARNING;
    case MB_ICONASTERISK: return SPTR_ICONINFORMATION;
    case MB_ICONHAND: return SPTR_ICONERROR;
    }
    return 0;
}

// Breaks text into lines no wider than `width`, at blanks, and at newlines.
// A line keeps the blanks it begins with (an indented path stays indented);
// those at a break go.
std::vector<std::string> wrap(HPS hps, const std::string& text, LONG width)
{
    std::vector<std::string> lines;
    size_t at = 0;
    // The `<=` gives empty text one empty line, and text ending in a newline a last empty line:
    // "a\n" yields "a" and "".
    while (at <= text.size())
    {
        size_t nl = text.find('\n', at);
        std::string para = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        // For a paragraph of blanks alone the search gives npos, which min turns into the length:
        // all of it becomes indent and is kept as the line.
        size_t lead = std::min(para.find_first_not_of(' '), para.size());
        std::string indent = para.substr(0, lead);
        para.erase(0, lead);
        std::string cur;
        size_t i = 0;
        while (i < para.size())
        {
            size_t sp = para.find(' ', i);
            std::string word = para.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
            // The indent goes before the first word only; continuation lines start at the left
            // edge.
            std::string trial = cur.empty() ? indent + word : cur + " " + word;
            // A word that begins a line is never broken, so one wider than `width` stands alone
            // and sticks out. WinMessageBox measures the lines again for that reason. If "one two"
            // fits and "one two three" does not, the lines are "one two" and "three".
            if (!cur.empty() && textWidth(hps, trial) > width)
            {
                lines.push_back(cur);
                cur = word;
            }
            else
                cur = trial;
            if (sp == std::string::npos)
                break;
            i = sp + 1;
        }
        lines.push_back(cur.empty() ? indent : cur);
        if (nl == std::string::npos)
            break;
        at = nl + 1;
    }
    return lines;
}

// Takes over from the frame's own procedure once the box is built. A button's command dismisses
// the box with the button's id; everything else is left to the dialog default.
MRESULT EXPENTRY msgBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_COMMAND)
    {
        ULONG id = SHORT1FROMMP(mp1);
        // Esc and Close mean Cancel, where the box has a Cancel button.
        if (id == DID_CANCEL && !WinWindowFromID(hwnd, MBID_CANCEL))
            return 0;
        WinDismissDlg(hwnd, id);
        return 0;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Tests for a missing window first, since the dialog state lives and dies with it.
bool boxDone(HWND h)
{
    Window* w = find(h);
    return !w || w->dialog->dismissed;
}

} // namespace
} // namespace pm

using namespace pm;

// Builds a hidden frame, sizes it from the measured text and buttons, adds the controls, runs
// modalLoop until boxDone, then destroys the box and puts activation and focus back. The result
// stays MBID_ERROR when the box cannot be made or disappears without having been dismissed.
ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption,
                           ULONG idWindow, ULONG flStyle)
{
    std::string text = pszText ? pszText : "";
    std::string title = pszCaption ? pszCaption : "Error";
    std::vector<BoxButton> buttons = buttonsOf(flStyle);
    size_t def = (flStyle & MB_DEFBUTTON3) ? 2 : (flStyle & MB_DEFBUTTON2) ? 1 : 0;
    // A box may have fewer buttons than the style asks for: the third button of a Yes/No box is
    // cut from index 2 to 1, which is No.
    def = std::min(def, buttons.size() - 1);
    ULONG result = MBID_ERROR;
    Answer answer;

    // The box is a window of its own on the desktop whatever its parent, so
    // that it is never clipped by a smaller window.
    HWND parent = HWND_DESKTOP;
    HWND owner = (hwndOwner && find(hwndOwner)) ? hwndOwner : 0;
    // Read before the box exists, because disabling the owner and activating the box both move the
    // focus.
    HWND focusBefore = WinQueryFocus(HWND_DESKTOP);
    ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER;
    // Holds back the creation entry: journalWindow names the box "msgbox" only once it has its
    // dialog state, so the entry is written below.
    deferCreateJournal = true;
    HWND box = WinCreateWindow(parent, WC_FRAME, title.c_str(), FS_DLGBORDER | WS_SAVEBITS, 0, 0,
                               0, 0, owner, HWND_TOP, idWindow, &fcf, nullptr);
    deferCreateJournal = false;
    Window* b = find(box);
    if (b)
    {
        b->frameFlags = fcf;
        b->dialog = std::make_unique<DialogState>();
        b->dialog->isMessageBox = true;
        journalWindow("create", b);
        // Lay out: icon left, wrapped text right of it, buttons in a row below.
        HPS hps = WinGetScreenPS(HWND_DESKTOP);
        selectWindowFont(hps, b);
        LONG lh, ld;
        lineHeight(hps, &lh, &ld);
        // The wrapping width follows the text between 200 and 360: text 90 wide still gets 200,
        // text 1000 wide is broken at 360.
        LONG textW = std::max<LONG>(200, std::min<LONG>(360, textWidth(hps, text)));
        std::vector<std::string> lines = wrap(hps, text, textW);
        LONG widest = 0;
        for (const std::string& l : lines)
            widest = std::max(widest, textWidth(hps, l));
        LONG btnW = 0;
        for (const BoxButton& bb : buttons)
        {
            char mn;
            size_t pos;
            // Measured without the tilde, which is not part of the label. All buttons share the
            // width of the widest, at least 72.
            btnW = std::max(btnW, textWidth(hps, stripMnemonic(bb.text, &mn, &pos)) + 24);
        }
        WinReleasePS(hps);
        btnW = std::max<LONG>(btnW, 72);
        LONG btnH = lh + 10, m = 12, icon = iconOf(flStyle) ? 32 : 0;
        LONG l, bb2, r, t;
        frameInsets(b, &l, &bb2, &r, &t);
        LONG textH = (LONG)lines.size() * lh;
        // Three buttons of 72 with gaps of 8 take 3 * 72 + 2 * 8 = 232.
        LONG rowW = (LONG)buttons.size() * btnW + ((LONG)buttons.size() - 1) * 8;
        // The wider of the text row and the button row decides. With an icon and a widest line of
        // 200 the first is 12 + 44 + 200 + 12 = 268, against 232 + 24 = 256 for three buttons of
        // 72, so the box is 268 plus its borders.
        LONG cx = std::max(m + (icon ? icon + m : 0) + widest + m, rowW + 2 * m) + l + r;
        // Added up from the bottom, where y is 0: border, margin, buttons, margin, the higher of
        // text and icon, margin, title bar with border.
        LONG cy = bb2 + m + btnH + m + std::max(textH, icon) + m + t;
        LONG sx = (WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) - cx) / 2;
        LONG sy = (WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - cy) / 2;
        WinSetWindowPos(box, HWND_TOP, sx, sy, cx, cy, SWP_MOVE | SWP_SIZE);
        LONG top = cy - t - m;
        if (icon)
        {
            HWND ic = WinCreateWindow(box, WC_STATIC, "", SS_ICON | WS_VISIBLE, l + m, top - icon,
                                      icon, icon, box, HWND_TOP, 0xFFFE, nullptr, nullptr);
            WinSendMsg(ic, SM_SETHANDLE,
                       MPFROMLONG(WinQuerySysPointer(HWND_DESKTOP, iconOf(flStyle), FALSE)), 0);
        }
        // Joined with newlines so that the static control keeps the breaks found above.
        std::string shown;
        for (size_t i = 0; i < lines.size(); i++)
            shown += (i ? "\n" : "") + lines[i];
        LONG tx = l + m + (icon ? icon + m : 0);
        WinCreateWindow(box, WC_STATIC, shown.c_str(),
                        SS_TEXT | DT_LEFT | DT_TOP | DT_WORDBREAK | WS_VISIBLE, tx,
                        top - std::max(textH, icon), cx - r - m - tx, std::max(textH, icon), box,
                        HWND_TOP, 0xFFFF, nullptr, nullptr);
        LONG bx = (cx - rowW) / 2;
        HWND defBtn = 0;
        for (size_t i = 0; i < buttons.size(); i++)
        {
            ULONG st = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE | (i == def ? BS_DEFAULT : 0) |
                       (i == 0 ? WS_GROUP : 0);
            HWND h = WinCreateWindow(box, WC_BUTTON, buttons[i].text, st,
                                     bx + (LONG)i * (btnW + 8), bb2 + m, btnW, btnH, box, HWND_TOP,
                                     buttons[i].id, nullptr, nullptr);
            if (i == def)
                defBtn = h;
        }
        b = find(box);
        // Taken after the last control is made, so that icon, text and buttons are all in it.
        b->dialog->items = b->children;
        // Only a box with MB_MOVEABLE moves when its title bar is dragged.
        b->dialog->immovable = !(flStyle & MB_MOVEABLE);
        b->proc = msgBoxProc;
        b->dialog->defaultFocus = defBtn;
        b->dialog->modal = true;
        // Modal to its owner: the owner takes no input meanwhile.
        Window* o = find(owner);
        // Remembers whether this call did the disabling; an owner that was disabled before stays
        // so afterwards.
        bool disabledOwner = o && !(o->style & WS_DISABLED);
        if (disabledOwner)
            WinEnableWindow(owner, FALSE);
        WinShowWindow(box, TRUE);
        WinSetActiveWindow(HWND_DESKTOP, box);
        WinSetFocus(HWND_DESKTOP, defBtn);
        modalLoop(box, boxDone);
        // Read while the window still exists, as the result goes with it.
        if (Window* again = find(box))
            result = again->dialog->result;
        answer = answerOf(box);
        WinDestroyWindow(box);
        if (disabledOwner && find(owner))
        {
            // Enabled before the focus is given back, because a window that is still disabled
            // would not get it.
            WinEnableWindow(owner, TRUE);
            WinSetActiveWindow(HWND_DESKTOP, owner);
        }
        // The focus goes back where it was before the box.
        if (find(focusBefore) && WinIsWindowEnabled(focusBefore))
            WinSetFocus(HWND_DESKTOP, focusBefore);
    }
    if (os2host::journalOn())
    {
        os2host::JsonFields f;
        // The box shows "Error" for a missing caption, but the journal records an empty title.
        f.add("title", pszCaption ? std::string_view(title) : "")
            .add("text", std::string_view(text))
            .add("style", (int64_t)flStyle)
            .add("id", (int64_t)idWindow)
            .add("parent", (int64_t)hwndParent)
            .add("owner", (int64_t)hwndOwner)
            .add("result", (int64_t)result);
        addAnswer(f, answer);
        os2host::journal("msgbox", f);
    }
    return result;
}

// Returns the bytes copied without the closing zero. A missing string leaves an empty buffer and
// returns 0.
LONG WinLoadString(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer)
{
    if (!pchBuffer || cchMax <= 0)
        return 0;
    std::string s;
    if (!os2host::findString(hmod, id, &s))
    {
        pchBuffer[0] = 0;
        return 0;
    }
    // Cut to the buffer without splitting a double-byte character.
    size_t n = 0;
    while (n < s.size())
    {
        const char* next = WinNextChar(hab, 0, 0, s.c_str() + n);
        size_t step = (size_t)(next - (s.c_str() + n));
        // One byte is kept for the closing zero. With cchMax 4 and two double-byte characters, the
        // first brings n to 2, the second would make 4 > 3, so 2 bytes are copied. A step of 0
        // comes from a zero byte inside the string and ends the loop, which would otherwise never
        // move on.
        if (step == 0 || n + step > (size_t)cchMax - 1)
            break;
        n += step;
    }
    memcpy(pchBuffer, s.data(), n);
    pchBuffer[n] = 0;
    return (LONG)n;
}

// Null gives null, and at the end of the string the pointer stays put. A code page of 0 means the
// configured one.
PCSZ WinNextChar(HAB hab, ULONG idcp, ULONG idcc, PCSZ psz)
{
    if (!psz)
        return nullptr;
    if (*psz == 0)
        return psz;
    ULONG cp = idcp ? idcp : (ULONG)os2host::settings().codePage;
    // A lead byte directly before the closing zero counts as one byte, so the step never jumps
    // over the end.
    if (os2host::isLeadByte((int)cp, (unsigned char)psz[0]) && psz[1] != 0)
        return psz + 2;
    return psz + 1;
}

// The bell: journaled with its type and sounded by the display. Only the
// desktop sounds alarms, and only of the types PM has.
BOOL WinAlarm(HWND hwndDesktop, ULONG rgfType)
{
    if (hwndDesktop != HWND_DESKTOP || rgfType > WA_ERROR)
        return FALSE;
    if (os2host::journalOn())
        os2host::journal("alarm", os2host::JsonFields().add("type", (int64_t)rgfType));
    display::backend().alarm(rgfType);
    return TRUE;
}
