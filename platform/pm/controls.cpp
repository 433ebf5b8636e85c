// The predefined controls that need no module of their own: static text,
// group box and icon, push buttons and check boxes, and what the control
// modules (entryfield.cpp, combobox.cpp) share. Each reacts to the mouse and
// keyboard as the user would use it and tells its owner with WM_COMMAND or
// WM_CONTROL; what it does not want travels to the owner.
#include <algorithm>
#include <cstring>

#include "controls_internal.h"

namespace pm
{

// Draws static controls and buttons and turns mouse and keyboard input on buttons into messages
// for their owner. registerControlClasses ties each window procedure to its class number; after
// that, messages drive everything, and each procedure finds its Window by handle and its own state
// through stateOf. Button input ends in click, which either calls notify or posts a command.
// Painting reads the style bits, the stored state and the current focus afresh each time, so a
// handler only changes state and invalidates. The drawing helpers at the top treat a rectangle's
// right and top as exclusive.
void notify(HWND hwnd, USHORT code)
{
    Window* w = find(hwnd);
    if (w && w->owner && find(w->owner))
        WinSendMsg(w->owner, WM_CONTROL, MPFROM2SHORT(w->id, code), MPFROMHWND(hwnd));
}

void line(HPS hps, LONG x0, LONG y0, LONG x1, LONG y1, LONG color)
{
    GpiSetColor(hps, color);
    POINTL a{x0, y0}, b{x1, y1};
    GpiMove(hps, &a);
    GpiLine(hps, &b);
}

// Draws the edges in the order left, top, right, bottom, so where strokes share a corner pel the
// later colour wins. For r = {0, 0, 10, 10} the strokes run along x = 0 and 9 and y = 0 and 9,
// never on 10.
void frameRect(HPS hps, RECTL r, LONG topLeftColor, LONG bottomRightColor)
{
    line(hps, r.xLeft, r.yBottom, r.xLeft, r.yTop - 1, topLeftColor);
    line(hps, r.xLeft, r.yTop - 1, r.xRight - 1, r.yTop - 1, topLeftColor);
    line(hps, r.xRight - 1, r.yTop - 1, r.xRight - 1, r.yBottom, bottomRightColor);
    line(hps, r.xRight - 1, r.yBottom, r.xLeft, r.yBottom, bottomRightColor);
}

void dottedRect(HPS hps, RECTL r, LONG color)
{
    // An empty or inverted rectangle draws nothing; without this, xRight - 1 and yTop - 1 would
    // fall outside it.
    if (r.xRight <= r.xLeft || r.yTop <= r.yBottom)
        return;
    GpiSetColor(hps, color);
    // Every other pel along the edge, counted round the rectangle so that
    // the corners keep the pattern.
    auto dot = [&](LONG x, LONG y) {
        if (((x + y) & 1) == 0)
        {
            POINTL p{x, y};
            GpiSetPel(hps, &p);
        }
    };
    // Corners are visited by both loops, but the parity test depends only on the coordinates, so
    // both visits decide alike. With r = {0, 0, 4, 3} the bottom row gets dots at x = 0 and 2, and
    // the right edge x = 3 gets one at y = 1.
    for (LONG x = r.xLeft; x < r.xRight; x++)
    {
        dot(x, r.yBottom);
        dot(x, r.yTop - 1);
    }
    for (LONG y = r.yBottom; y < r.yTop; y++)
    {
        dot(r.xLeft, y);
        dot(r.xRight - 1, y);
    }
}

LONG textColor(const Window* w) { return (w->style & WS_DISABLED) ? CLR_DARKGRAY : CLR_BLACK; }

HPS measuringPS(const Window* w)
{
    HPS hps = WinGetPS(w->hwnd);
    // A failed WinGetPS is passed back as 0 without touching the font, so callers have to check
    // the result.
    if (hps)
        selectWindowFont(hps, w);
    return hps;
}

namespace
{
// stateOf creates this on first use and afterwards casts without checking, so each call for a
// button window must ask for this same type.
struct ButtonState : ControlState
{
    ULONG checked = 0;
    bool hilite = false;
    bool pressed = false; // button 1 went down on it and is still held
};
struct StaticState : ControlState
{
    HPOINTER icon = 0;
    // Kept apart from icon because a load can fail: icon then stays 0, yet the load is not tried
    // again at every paint.
    bool iconLoaded = false;
};

// ---- static ----
MRESULT EXPENTRY staticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window* w = find(hwnd);
    switch (msg)
    {
    case WM_QUERYDLGCODE: return MRFROMLONG(DLGC_STATIC);
    case SM_SETHANDLE:
    {
        StaticState* s = stateOf<StaticState>(hwnd);
        s->icon = (HPOINTER)LONGFROMMP(mp1);
        // Marks the icon as settled, so that the first paint does not replace the handle just set
        // with one loaded from the window text.
        s->iconLoaded = true;
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return (MRESULT)1;
    }
    case SM_QUERYHANDLE: return MRFROMLONG(stateOf<StaticState>(hwnd)->icon);
    case WM_SETWINDOWTEXT:
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_PAINT:
    {
        HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        RECTL r{0, 0, w->cx, w->cy};
        ULONG kind = w->style & 0x7F;
        selectWindowFont(hps, w);
        if (kind == SS_TEXT)
        {
            // Bits 8 to 15 of the style go straight to WinDrawText as DT_ flags, which is why
            // DT_WORDBREAK can be tested in dt below.
            ULONG dt = (w->style & 0xFF00) | DT_ERASERECT;
            if (w->style & WS_DISABLED)
                dt |= DT_HALFTONE;
            // Several lines when word breaking: WinDrawText draws one at a time.
            if (dt & DT_WORDBREAK)
            {
                // The whole area is erased once here, since the calls for single lines drop
                // DT_ERASERECT. They also swap DT_VCENTER and DT_BOTTOM for DT_TOP, because the
                // top of lr is what marks the current line.
                WinFillRect(hps, &r, CLR_PALEGRAY);
                LONG h, d;
                lineHeight(hps, &h, &d);
                size_t at = 0;
                RECTL lr = r;
                while (at < w->text.size() && lr.yTop > 0)
                {
                    size_t nl = w->text.find('\n', at);
                    size_t end = nl == std::string::npos ? w->text.size() : nl;
                    // When nothing was drawn (n is 0 or less), the rest of this paragraph is
                    // skipped, so the loop moves on rather than retrying the same text forever.
                    LONG n = WinDrawText(hps, (LONG)(end - at), w->text.data() + at, &lr,
                                         textColor(w), CLR_PALEGRAY, (dt & ~(DT_ERASERECT | DT_VCENTER | DT_BOTTOM)) | DT_TOP);
                    // The count takes in the blanks after a broken line; a
                    // new line keeps its own leading blanks.
                    at += n > 0 ? (size_t)n : end - at;
                    // Steps over the newline itself. For "ab\ncd" the first pass has end = 2 and
                    // moves at from 2 to 3; an empty paragraph has at == end, draws nothing, and
                    // still uses up one line of height.
                    if (at >= end)
                        at = end + (nl == std::string::npos ? 0 : 1);
                    // The y axis points up, so the next line lies lower; the loop stops once no
                    // height is left, even if text remains.
                    lr.yTop -= h;
                }
            }
            else
                WinDrawText(hps, (LONG)w->text.size(), w->text.data(), &r, textColor(w),
                            CLR_PALEGRAY, dt);
        }
        else if (kind == SS_GROUPBOX)
        {
            WinFillRect(hps, &r, CLR_PALEGRAY);
            LONG h, d;
            lineHeight(hps, &h, &d);
            // The top edge sits half a line below the window's top, so that it runs through the
            // middle of the heading. With cy = 100 and h = 16 the box ends at 92 and the heading
            // spans 84 to 100. The minimum of 2 keeps a very low box from turning inside out.
            RECTL box{0, 0, w->cx, std::max<LONG>(w->cy - h / 2, 2)};
            frameRect(hps, box, CLR_DARKGRAY, CLR_WHITE);
            // A second frame one pel further in with the colours swapped makes the border look
            // like an engraved groove.
            frameRect(hps, RECTL{1, 1, box.xRight - 1, box.yTop - 1}, CLR_WHITE, CLR_DARKGRAY);
            if (!w->text.empty())
            {
                char mn;
                size_t pos;
                std::string shown = stripMnemonic(w->text, &mn, &pos);
                // The width is measured without the mnemonic mark, which takes no room on screen,
                // while the draw call gets the full text so it can underline the letter.
                // DT_ERASERECT clears the piece of frame behind the heading.
                RECTL tr{6, w->cy - h, 6 + textWidth(hps, shown) + 4, w->cy};
                WinDrawText(hps, (LONG)w->text.size(), w->text.data(), &tr, textColor(w),
                            CLR_PALEGRAY, DT_LEFT | DT_TOP | DT_MNEMONIC | DT_ERASERECT);
            }
        }
        else if (kind == SS_ICON)
        {
            WinFillRect(hps, &r, CLR_PALEGRAY);
            StaticState* s = stateOf<StaticState>(hwnd);
            if (!s->iconLoaded)
            {
                // Set before the attempt, so text without a leading '#' or a missing resource is
                // looked at only once. "#12" asks for pointer 12, from module 0 when there is no
                // dialog.
                s->iconLoaded = true;
                // "#id": a pointer resource of the dialog's module.
                HWND dlg = dialogOf(hwnd);
                Window* d = find(dlg);
                HMODULE mod = d && d->dialog ? d->dialog->module : 0;
                if (w->text.size() > 1 && w->text[0] == '#')
                    s->icon = WinLoadPointer(HWND_DESKTOP, mod, (ULONG)atol(w->text.c_str() + 1));
            }
            if (s->icon)
            {
                SIZEL sz = os2host::pointerSize(s->icon);
                WinDrawPointer(hps, (w->cx - sz.cx) / 2, (w->cy - sz.cy) / 2, s->icon, DP_NORMAL);
            }
        }
        else
            WinFillRect(hps, &r, kind == SS_FGNDRECT ? CLR_BLACK : CLR_PALEGRAY);
        WinEndPaint(hps);
        return 0;
    }
    case WM_DESTROY:
        if (StaticState* s = stateOf<StaticState>(hwnd); s->icon && w->text.size() > 1)
            WinDestroyPointer(s->icon);
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// ---- buttons ----
bool isCheckBox(const Window* w)
{
    ULONG k = w->style & BS_PRIMARYSTYLES;
    return k == BS_CHECKBOX || k == BS_AUTOCHECKBOX;
}

// Accepts null, which showsDefault relies on when no window has the focus. The class is checked
// before the style, because the same bits mean something else in other classes.
bool isPushButton(const Window* w)
{
    return w && classNumberOf(w) == kClsButton && (w->style & BS_PRIMARYSTYLES) == BS_PUSHBUTTON;
}

// The default emphasis (the heavy border) is on the push button that has
// the focus, and on the BS_DEFAULT one while no other push button has it:
// the one that Enter presses.
bool showsDefault(const Window* w)
{
    Window* focus = find(WinQueryFocus(HWND_DESKTOP));
    if (focus == w)
        return true;
    if (!(w->style & BS_DEFAULT))
        return false;
    // Only a focused push button in the same dialog takes the emphasis away; focus on an entry
    // field or in another dialog leaves it here.
    return !(isPushButton(focus) && dialogOf(focus->hwnd) == dialogOf(w->hwnd));
}

// The push buttons of w's dialog that carry BS_DEFAULT repaint when the
// focus comes to or leaves another push button.
void repaintDefaults(const Window* w)
{
    Window* parent = find(w->parent);
    if (!parent)
        return;
    // Looks only among the siblings under the same parent, and leaves out w itself.
    for (HWND h : parent->children)
        if (Window* b = find(h); b && b != w && isPushButton(b) && (b->style & BS_DEFAULT))
            WinInvalidateRect(h, nullptr, FALSE);
}

void click(HWND hwnd)
{
    Window* w = find(hwnd);
    if (!w)
        return;
    if (isCheckBox(w))
    {
        ButtonState* s = stateOf<ButtonState>(hwnd);
        // Only the automatic kind changes its own mark. A plain BS_CHECKBOX just reports the
        // click, and its mark stays as it is until someone sends BM_SETCHECK.
        if ((w->style & BS_PRIMARYSTYLES) == BS_AUTOCHECKBOX)
        {
            s->checked = s->checked ? 0 : 1;
            WinInvalidateRect(hwnd, nullptr, FALSE);
        }
        // Comes after the toggle because notify sends: the owner runs before this returns, and a
        // BM_QUERYCHECK from its handler already sees the new value.
        notify(hwnd, BN_CLICKED);
        return;
    }
    // Posted, not sent, so the owner acts on the command only after the button's own procedure has
    // finished, for instance by closing the dialog.
    if (w->owner && find(w->owner))
        WinPostMsg(w->owner, (w->style & BS_SYSCOMMAND) ? WM_SYSCOMMAND : WM_COMMAND,
                   MPFROMSHORT(w->id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 1));
}

MRESULT EXPENTRY buttonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window* w = find(hwnd);
    ButtonState* s = stateOf<ButtonState>(hwnd);
    switch (msg)
    {
    case WM_QUERYDLGCODE:
        if (isCheckBox(w))
            return MRFROMLONG(DLGC_BUTTON | DLGC_CHECKBOX);
        return MRFROMLONG(DLGC_BUTTON | DLGC_PUSHBUTTON | ((w->style & BS_DEFAULT) ? DLGC_DEFAULT : 0));
    case BM_CLICK:
        click(hwnd);
        return 0;
    case BM_QUERYCHECK: return MRFROMLONG(s->checked);
    case BM_SETCHECK:
    {
        ULONG old = s->checked;
        // The value is stored as given, not reduced to 0 or 1, and BM_QUERYCHECK hands it back
        // unchanged. The reply is the previous value.
        s->checked = SHORT1FROMMP(mp1);
        if (old != s->checked)
            WinInvalidateRect(hwnd, nullptr, FALSE);
        return MRFROMLONG(old);
    }
    case BM_QUERYHILITE: return MRFROMLONG(s->hilite ? 1 : 0);
    case BM_SETHILITE:
        s->hilite = SHORT1FROMMP(mp1) != 0;
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return (MRESULT)1;
    // Changes this button alone; BS_DEFAULT on any other button stays set.
    case BM_SETDEFAULT:
        if (SHORT1FROMMP(mp1))
            w->style |= BS_DEFAULT;
        else
            w->style &= ~BS_DEFAULT;
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return (MRESULT)1;
    case WM_SETFOCUS:
        // Gaining and losing the focus are handled alike, since either can move the default
        // emphasis to or from another button.
        if (isPushButton(w))
            repaintDefaults(w);
        return 0;
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK: // a quick second click presses it again
        // A disabled button swallows the press, so neither the state nor the focus changes.
        if (!enabledForInput(w))
            return (MRESULT)1;
        if (!(w->style & BS_NOPOINTERFOCUS))
            WinSetFocus(HWND_DESKTOP, hwnd);
        s->hilite = true;
        s->pressed = true;
        // With the capture, moves and the release still arrive when the pointer has left the
        // button; without it, pressed could stay set.
        WinSetCapture(HWND_DESKTOP, hwnd);
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return (MRESULT)1;
    case WM_MOUSEMOVE:
        // Held down, it shows pressed only while the pointer is on it.
        if (s->pressed)
        {
            POINTL p = pointOf(mp1);
            // Coordinates can be negative here, as the captured pointer may be left of or below
            // the button. With cx = 80, x = 79 is inside and 80 is not.
            bool on = p.x >= 0 && p.y >= 0 && p.x < w->cx && p.y < w->cy;
            if (on != s->hilite)
            {
                s->hilite = on;
                WinInvalidateRect(hwnd, nullptr, FALSE);
            }
        }
        return (MRESULT)1;
    case WM_BUTTON1UP:
        if (s->pressed)
        {
            // The press is ended and the capture given back before click, because a check box's
            // click runs the owner's code at once. click comes last, and s and w are not used
            // after it.
            s->pressed = false;
            WinSetCapture(HWND_DESKTOP, 0);
            // Let go away from the button: no click.
            if (s->hilite)
            {
                s->hilite = false;
                WinInvalidateRect(hwnd, nullptr, FALSE);
                click(hwnd);
            }
        }
        return (MRESULT)1;
    case WM_CHAR:
        // Space counts either as a virtual key or, when the message carries no virtual key, as a
        // plain character. Key releases are ignored, so one stroke does not click twice.
        if (enabledForInput(w) && isKeyDown(mp1) &&
            (vkOf(mp1, mp2) == VK_SPACE || (!vkOf(mp1, mp2) && chOf(mp1, mp2) == ' ')))
        {
            click(hwnd);
            return (MRESULT)1;
        }
        // Check boxes are left out, so Enter on one goes on to WinDefWindowProc instead of
        // toggling it.
        if (enabledForInput(w) && isKeyDown(mp1) && !isCheckBox(w) &&
            (vkOf(mp1, mp2) == VK_ENTER || vkOf(mp1, mp2) == VK_NEWLINE))
        {
            click(hwnd); // Enter presses the push button that has the focus
            return (MRESULT)1;
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_SETWINDOWTEXT:
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_PAINT:
    {
        HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        RECTL r{0, 0, w->cx, w->cy};
        selectWindowFont(hps, w);
        bool focused = WinQueryFocus(HWND_DESKTOP) == hwnd;
        ULONG dis = (w->style & WS_DISABLED) ? DT_HALFTONE : 0;
        WinFillRect(hps, &r, CLR_PALEGRAY);
        if (isCheckBox(w))
        {
            // The box shrinks with a low control but never exceeds 12 pels. With cy = 20 it is 12
            // high and starts at y = 4, giving b = {1, 4, 13, 16}.
            LONG box = std::min<LONG>(w->cy - 2, 12);
            LONG by = (w->cy - box) / 2;
            RECTL b{1, by, 1 + box, by + box};
            WinFillRect(hps, &b, CLR_WHITE);
            frameRect(hps, b, CLR_DARKGRAY, CLR_WHITE);
            frameRect(hps, RECTL{b.xLeft + 1, b.yBottom + 1, b.xRight - 1, b.yTop - 1}, CLR_BLACK,
                      CLR_PALEGRAY);
            if (s->checked)
            {
                LONG c = textColor(w);
                // Two strokes form the mark, a short one down and a long one up; the next pair
                // repeats them one pel higher for thickness. In the 12-pel box above they go from
                // (4, 10) to (6, 7) to (10, 13).
                line(hps, b.xLeft + 3, b.yBottom + box / 2, b.xLeft + box / 2 - 1, b.yBottom + 3, c);
                line(hps, b.xLeft + box / 2 - 1, b.yBottom + 3, b.xRight - 3, b.yTop - 3, c);
                line(hps, b.xLeft + 3, b.yBottom + box / 2 + 1, b.xLeft + box / 2 - 1, b.yBottom + 4, c);
                line(hps, b.xLeft + box / 2 - 1, b.yBottom + 4, b.xRight - 3, b.yTop - 2, c);
            }
            RECTL tr{box + 6, 0, w->cx, w->cy};
            WinDrawText(hps, (LONG)w->text.size(), w->text.data(), &tr, textColor(w),
                        CLR_PALEGRAY, DT_LEFT | DT_VCENTER | DT_MNEMONIC | dis);
            if (focused)
            {
                // The focus: a dotted rectangle round the text.
                char mn;
                size_t pos;
                LONG tw = textWidth(hps, stripMnemonic(w->text, &mn, &pos));
                LONG h, d;
                lineHeight(hps, &h, &d);
                // Leaves one pel above and below the text line, clipped to the window. With cy =
                // 20 and h = 14, y0 is 2 and the rectangle ends at 18.
                LONG y0 = std::max<LONG>(0, (w->cy - h) / 2 - 1);
                dottedRect(hps, RECTL{box + 4, y0, std::min(w->cx, box + 8 + tw), std::min(w->cy, y0 + h + 2)},
                           CLR_BLACK);
            }
        }
        else
        {
            RECTL b = r;
            if (showsDefault(w))
            {
                frameRect(hps, b, CLR_BLACK, CLR_BLACK);
                // The bevel moves in by one pel to make room for the black border, so the button's
                // outer size stays the same.
                b = RECTL{1, 1, w->cx - 1, w->cy - 1};
            }
            // Swapping light and dark makes the raised edge look sunk while the button is held.
            frameRect(hps, b, s->hilite ? CLR_DARKGRAY : CLR_WHITE,
                      s->hilite ? CLR_WHITE : CLR_DARKGRAY);
            frameRect(hps, RECTL{b.xLeft + 1, b.yBottom + 1, b.xRight - 1, b.yTop - 1},
                      s->hilite ? CLR_DARKGRAY : CLR_WHITE, s->hilite ? CLR_WHITE : CLR_DARKGRAY);
            RECTL tr{b.xLeft + 2, b.yBottom + 2, b.xRight - 2, b.yTop - 2};
            if (s->hilite)
            {
                // The label follows the sunk look by shifting right and down; lower y values are
                // further down.
                tr.xLeft++;
                tr.yBottom--;
                tr.yTop--;
            }
            WinDrawText(hps, (LONG)w->text.size(), w->text.data(), &tr, textColor(w),
                        CLR_PALEGRAY, DT_CENTER | DT_VCENTER | DT_MNEMONIC | dis);
        }
        WinEndPaint(hps);
        return 0;
    }
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

bool registered = false;

} // namespace

void registerControlClasses()
{
    if (registered)
        return;
    // Set before the definitions, so a repeated call does not define the classes a second time.
    registered = true;
    definePredefined(kClsFrame, framePrc, CS_FRAME);
    definePredefined(kClsStatic, staticProc, 0);
    definePredefined(kClsButton, buttonProc, 0);
    definePredefined(kClsEntry, entryProc, 0);
    definePredefined(kClsCombo, comboProc, 0);
}

POINTL clickPointOf(HWND hwnd)
{
    Window* w = find(hwnd);
    if (!w)
        return POINTL{0, 0};
    // A combo box supplies its own point, as its window is made of several parts; other controls
    // use their centre, so 80 by 24 gives (40, 12).
    if (classNumberOf(w) == kClsCombo)
        return comboPoint(hwnd, false);
    return POINTL{w->cx / 2, w->cy / 2};
}

} // namespace pm
