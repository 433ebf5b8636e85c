// The text logo: lines measured, the window sized to them, and painted
// centred one below the other, each in a bold font chosen by face and pel
// height, optionally raised.
#pragma once

#include <os2.h>

struct LogoItemList;
struct _FONTMETRICS;

// Set from the list when the logo is measured; the last directive wins.
extern ULONG logoBackColor;
extern ULONG logoTextColor;

// Measures the text lines, stores their sizes in the items, takes the
// logo's colours and sizes and centres the window.
void MeasureLogoText(HWND hwnd, LogoItemList* items);
// Paints into a presentation space that is erased and in RGB mode.
void PaintLogoText(HWND hwnd, HPS hps, LogoItemList* items);
// Creates a bold font for `face` (FACESIZE bytes or more; may become
// "Helv") and `height`, makes it the current character set and returns its
// local identifier.
LONG SelectLogoFont(HPS hps, char* face, LONG height);
// The best font of `face` for the maximum baseline extent `height`.
void FindFontMetrics(HPS hps, char* face, LONG height, struct _FONTMETRICS* metrics);
