/*
 * Turns a list of logo items into a sized window and then into painted lines. Measuring must come
 * first: it stores each text line's width and height in its item, takes the colours from the
 * directives and sizes the window, and painting relies on all of these. Both passes start from the
 * same default font and change fonts in list order, so the stored sizes fit what is drawn.
 */
#define INCL_BASE
#define INCL_WIN
#define INCL_GPI
#include <os2.h>

#include "logo_text.h"

#include "logo_desc.h"
#include "memory.h"
#include "strutil.h"

#include <string.h>

ULONG logoBackColor = 0xFFFFFF;
ULONG logoTextColor = 0;

// Local identifiers go from 101 up. Every font is deleted before the one
// after the next is selected, so at most two are alive at once and the
// identifiers can come round again before GPI's limit of 254.
#define LOGO_FONT_BASE 100
#define LOGO_FONT_IDS 154
static LONG fontCounter;

#define FONT_RECORD_SIZE 228
#define DEFAULT_FACE "Helv"
#define DEFAULT_HEIGHT 30

// Asks for the wanted face, then for "Helv", then for any public or private font, and takes the
// best height among the records returned. The caller's face buffer is overwritten as soon as the
// first query finds nothing.
void FindFontMetrics(HPS hps, char* face, LONG height, FONTMETRICS* metrics)
{
    const ULONG options = QF_PUBLIC | QF_PRIVATE;
    BOOL fallback = FALSE;
    const char* queryFace = face;
    LONG none = 0;
    // With a count of zero going in, no records are copied and the return value is the number of
    // matching fonts.
    LONG count = GpiQueryFonts(hps, options, queryFace, &none, FONT_RECORD_SIZE, 0);
    if (count == GPI_ALTERROR || count == 0)
    {
        fallback = TRUE;
        StrCopy(face, DEFAULT_FACE);
        none = 0;
        count = GpiQueryFonts(hps, options, queryFace, &none, FONT_RECORD_SIZE, 0);
        if (count == GPI_ALTERROR || count == 0)
        {
            queryFace = 0;
            none = 0;
            count = GpiQueryFonts(hps, options, 0, &none, FONT_RECORD_SIZE, 0);
        }
    }

    // When no font can be had, the request itself is the answer: the font
    // is then created by face and height alone.
    memset(metrics, 0, sizeof *metrics);
    StrCopyBounded(metrics->szFacename, FACESIZE, face);
    metrics->lMaxBaselineExt = height;
    if (count <= 0)
        return;
    FONTMETRICS* records = (FONTMETRICS*)MemAlloc((ULONG)count * FONT_RECORD_SIZE);
    if (!records)
        return;
    LONG got = count;
    if (GpiQueryFonts(hps, options, queryFace, &got, FONT_RECORD_SIZE, records) == GPI_ALTERROR || got <= 0)
    {
        MemFree(records);
        return;
    }
    const FONTMETRICS* best = &records[0];
    // Looks for the exact height, otherwise the smallest one above it, and failing that the
    // largest below. For height 30 and extents 24, 36, 28, 32 the choice goes from 24 to 36, stays
    // there at 28 and ends at 32.
    for (LONG i = 0; i < got; i++)
    {
        const FONTMETRICS* f = &records[i];
        if (!fallback && StrCompareNoCase(f->szFacename, face) != 0)
            continue;
        LONG extent = f->lMaxBaselineExt, bestExtent = best->lMaxBaselineExt;
        if (extent == height)
        {
            best = f;
            break;
        }
        if ((bestExtent < height && extent > bestExtent) ||
            (bestExtent > height && extent > height && extent < bestExtent))
            best = f;
    }
    memcpy(metrics, best, sizeof *metrics);
    MemFree(records);
}

LONG SelectLogoFont(HPS hps, char* face, LONG height)
{
    // The counter runs from 1 to 154, which gives identifiers 101 to 254.
    if (++fontCounter > LOGO_FONT_IDS)
        fontCounter = 1;
    LONG id = LOGO_FONT_BASE + fontCounter;
    FONTMETRICS metrics;
    FindFontMetrics(hps, face, height, &metrics);
    FATTRS attrs;
    memset(&attrs, 0, sizeof attrs);
    attrs.usRecordLength = sizeof attrs;
    attrs.fsSelection = FATTR_SEL_BOLD;
    // A match number found by the search ties the request to that very font; zero leaves the
    // choice to GPI.
    attrs.lMatch = metrics.lMatch;
    attrs.idRegistry = metrics.idRegistry;
    attrs.usCodePage = metrics.usCodePage;
    attrs.lMaxBaselineExt = metrics.lMaxBaselineExt;
    attrs.lAveCharWidth = metrics.lAveCharWidth;
    StrCopyBounded(attrs.szFacename, FACESIZE, face);
    attrs.fsType = FATTR_TYPE_KERNING;
    attrs.fsFontUse = FATTR_FONTUSE_NOMIX;
    GpiCreateLogFont(hps, 0, id, &attrs);
    GpiSetCharSet(hps, id);
    return id;
}

// Selects the item's own font, when it asks for one, in place of `*current`.
static void SelectItemFont(HPS hps, LogoItem* item, LONG* current)
{
    if (item->fontHeight == -1)
        return;
    // The new font is made current before the old one is deleted, because GPI refuses to delete a
    // set in use. A face that was not found is replaced in the item itself, so painting later asks
    // for "Helv".
    LONG id = SelectLogoFont(hps, item->faceName, item->fontHeight);
    GpiDeleteSetId(hps, *current);
    *current = id;
}

static LONG Length(const char* text)
{
    return (LONG)StrLength(text);
}

void MeasureLogoText(HWND hwnd, LogoItemList* items)
{
    HPS hps = WinGetPS(hwnd);
    logoBackColor = 0xFFFFFF;
    logoTextColor = 0;
    char face[FACESIZE] = DEFAULT_FACE;
    LONG current = SelectLogoFont(hps, face, DEFAULT_HEIGHT);

    LONG widest = 0, total = 0;
    for (LogoItem* item = items ? items->first : 0; item; item = item->next)
    {
        switch (item->type)
        {
        case LOGO_ITEM_TEXT:
        {
            SelectItemFont(hps, item, &current);
            POINTL box[TXTBOX_COUNT];
            memset(box, 0, sizeof box);
            GpiQueryTextBox(hps, Length(item->text), item->text, TXTBOX_COUNT, box);
            item->textWidth = box[TXTBOX_TOPRIGHT].x - box[TXTBOX_TOPLEFT].x;
            item->textHeight = box[TXTBOX_TOPRIGHT].y - box[TXTBOX_BOTTOMRIGHT].y;
            // A line takes its height plus an eighth: 32 pels become 36, the same step by which
            // PaintLogoText moves down.
            total += (item->textHeight * 9) / 8;
            if ((item->textWidth * 6) / 5 > widest)
                widest = (item->textWidth * 6) / 5;
            break;
        }
        case LOGO_ITEM_BACKGROUND:
            logoBackColor = item->backColor;
            break;
        case LOGO_ITEM_TEXTCOLOR:
            logoTextColor = item->textColor;
            break;
        }
    }
    // The font can be deleted only once it is no longer current.
    GpiSetCharSet(hps, LCID_DEFAULT);
    GpiDeleteSetId(hps, current);
    WinReleasePS(hps);

    // A widest line of 200 pels was counted as 240 and gives a window 300 wide, leaving 50 on
    // either side.
    LONG width = (widest * 5) / 4;
    LONG height = total + 2 * WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME);
    WinSetWindowPos(hwnd, HWND_TOP, (WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) - width) / 2,
                    (WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - height) / 2, width, height,
                    SWP_SIZE | SWP_MOVE);
}

static void MoveRect(RECTL* r, LONG dx, LONG dy)
{
    r->xLeft += dx;
    r->xRight += dx;
    r->yBottom += dy;
    r->yTop += dy;
}

void PaintLogoText(HWND hwnd, HPS hps, LogoItemList* items)
{
    LONG saved = GpiSavePS(hps);
    char face[FACESIZE] = DEFAULT_FACE;
    LONG current = SelectLogoFont(hps, face, DEFAULT_HEIGHT);

    BOOL anyText = FALSE;
    for (LogoItem* item = items ? items->first : 0; item; item = item->next)
        if (item->type == LOGO_ITEM_TEXT)
            anyText = TRUE;
    // This also guards the loop below against a null list. Without text lines, nothing is filled.
    if (anyText)
    {
        RECTL rect;
        WinQueryWindowRect(hwnd, &rect);
        LONG y = rect.yTop;
        WinFillRect(hps, &rect, GpiQueryColorIndex(hps, 0, (LONG)logoBackColor));
        for (LogoItem* item = items->first; item; item = item->next)
        {
            if (item->type != LOGO_ITEM_TEXT)
                continue;
            SelectItemFont(hps, item, &current);
            LONG x = ((rect.xRight - rect.xLeft) - item->textWidth) / 2;
            RECTL text = {x, y - item->textHeight, x + item->textWidth + 2, y};
            if (raisedText)
            {
                // A black shadow below right and a white highlight above left.
                GpiSavePS(hps);
                RECTL shadow = text, light = text;
                MoveRect(&shadow, 1, -1);
                WinDrawText(hps, -1, item->text, &shadow, CLR_BLACK, GpiQueryRGBColor(hps, 0, CLR_BLACK), 0);
                MoveRect(&light, -1, 2);
                WinDrawText(hps, -1, item->text, &light, CLR_WHITE, GpiQueryRGBColor(hps, 0, CLR_WHITE), 0);
                GpiRestorePS(hps, -1);
            }
            // Drawn last, over the shadow and highlight. Flags of 0 do not erase the rectangle, so
            // their edges stay visible around the letters.
            WinDrawText(hps, -1, item->text, &text, (LONG)logoTextColor, (LONG)logoBackColor, 0);
            y = y - item->textHeight / 8 - item->textHeight;
        }
    }
    GpiDeleteSetId(hps, current);
    GpiRestorePS(hps, saved);
}
