// What the control modules share: per-control state, telling the owner,
// the few drawing strokes they all use, and reading WM_CHAR.
#pragma once

#include <memory>

#include "pm_internal.h"

namespace pm
{

template <class T> T* stateOf(HWND hwnd)
{
    Window* w = find(hwnd);
    if (!w)
        return nullptr;
    if (!w->control)
        w->control = std::make_unique<T>();
    return static_cast<T*>(w->control.get());
}

// WM_CONTROL with the control's id and `code` to its owner.
void notify(HWND hwnd, USHORT code);

void line(HPS hps, LONG x0, LONG y0, LONG x1, LONG y1, LONG color);
// A one-pel frame just inside r: top and left in one colour, bottom and right in the other.
void frameRect(HPS hps, RECTL r, LONG topLeftColor, LONG bottomRightColor);
// A one-pel frame of alternate dots just inside r: PM's focus emphasis.
void dottedRect(HPS hps, RECTL r, LONG color);
LONG textColor(const Window* w);
// A PS on the window with its font, for measuring (release it with WinReleasePS).
HPS measuringPS(const Window* w);

inline bool isKeyDown(MPARAM mp1) { return !(SHORT1FROMMP(mp1) & KC_KEYUP); }
inline USHORT vkOf(MPARAM mp1, MPARAM mp2) { return (SHORT1FROMMP(mp1) & KC_VIRTUALKEY) ? SHORT2FROMMP(mp2) : 0; }
inline USHORT chOf(MPARAM mp1, MPARAM mp2) { return (SHORT1FROMMP(mp1) & KC_CHAR) ? SHORT1FROMMP(mp2) : 0; }
// A mouse message's point and the shift keys held with it.
inline POINTL pointOf(MPARAM mp1) { return POINTL{(SHORT)SHORT1FROMMP(mp1), (SHORT)SHORT2FROMMP(mp1)}; }
inline ULONG mouseKeys(MPARAM mp2) { return SHORT2FROMMP(mp2); }

MRESULT EXPENTRY entryProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);  // entryfield.cpp
MRESULT EXPENTRY comboProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);  // combobox.cpp
POINTL comboPoint(HWND combo, bool button);                               // combobox.cpp

} // namespace pm
