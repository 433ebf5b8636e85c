// Runs the logo window's file readers on the machine it is started on and
// prints what they give, one line per item or fact.
#define INCL_BASE
#define INCL_PM
#define INCL_WINWORKPLACE
#include <os2.h>
#define INCL_OS2MM
#include <os2me.h>


#include "launcher_state.h"
#include "logo_bitmap.h"
#include "logo_desc.h"
#include "logo_state.h"
#include "logo_window.h"
#include "memory.h"
#include "strutil.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// The outcome of parse and read goes to stdout only. A null list prints "null" and nothing else,
// while a list without items still prints the raised line, so the two cases can be told apart.
static void PrintItems(const LogoItemList* items)
{
    if (!items)
    {
        printf("null\n");
        return;
    }
    for (const LogoItem* item = items->first; item; item = item->next)
        printf("item type=%d height=%d text=[%s] face=[%s] textcolor=%06X backcolor=%06X\n",
               (int)item->type, (int)item->fontHeight, item->text, item->faceName,
               (unsigned)item->textColor, (unsigned)item->backColor);
    // raisedText is a global beside the list, not a field of it, so it has to be printed before
    // anything else parses a description.
    printf("raised %d\n", (int)raisedText);
}

// parse LINE...: the items the lines give, as the description reader makes them.
static int Parse(int argc, char** argv)
{
    LogoLineList* lines = (LogoLineList*)MemAlloc(sizeof(LogoLineList));
    // Cleared before the lines are turned into items, so that the value printed belongs to this
    // description.
    raisedText = 0;
    for (int i = 0; i < argc; i++)
        AppendLogoLine(lines, argv[i]);
    LogoItemList* items = BuildLogoItems(lines);
    PrintItems(items);
    ReleaseLogoItems(items);
    return 0;
}

// tokens LINE: the tokens of a line, in order.
static int Tokens(const char* line)
{
    // NextLogoToken gets the address of this offset, which carries the place in the line from one
    // call to the next; it must start at 0 and not be reset in the loop.
    ULONG position = 0;
    char token[LOGO_TOKEN_SIZE];
    // The cap ends the run even if the end of the line is never reported; a line with more than 64
    // tokens is cut there.
    for (int i = 0; i < 64; i++)
    {
        BOOL end = NextLogoToken(line, token, &position);
        printf("token [%s] end=%d pos=%u\n", token, (int)end, (unsigned)position);
        if (end)
            break;
    }
    return 0;
}

// read DIR: the description file of a launcher in DIR.
static int Read(const char* dir)
{
    // ReadLogoDescription takes no argument, so the directory has to be in g_logo before the call.
    StrCopyBounded(g_logo.launcherDir, sizeof g_logo.launcherDir, dir);
    LogoItemList* items = ReadLogoDescription();
    PrintItems(items);
    ReleaseLogoItems(items);
    return 0;
}

// bitmap PATH [RGBFILE]: loads a bitmap file; writes its pels as R,G,B
// triplets, rows from the top.
static int Bitmap(const char* path, const char* rgbPath)
{
    HBITMAP bitmap = LoadBitmapFile(path, g_launcher.hab);
    // A bitmap that can't be loaded is a result to print, not an error: the exit code stays 0.
    if (!bitmap)
    {
        printf("bitmap none\n");
        return 0;
    }
    BITMAPINFOHEADER2 header;
    memset(&header, 0, sizeof header);
    header.cbFix = sizeof header;
    GpiQueryBitmapInfoHeader(bitmap, &header);
    printf("bitmap %ux%u bits=%u\n", (unsigned)header.cx, (unsigned)header.cy, (unsigned)header.cBitCount);
    if (rgbPath)
    {
        // GpiQueryBitmapBits reads the bitmap set in a presentation space, which must be
        // associated with a memory device context.
        HDC hdc = DevOpenDC(g_launcher.hab, OD_MEMORY, "*", 0, 0, NULLHANDLE);
        SIZEL size = {0, 0};
        HPS hps = GpiCreatePS(g_launcher.hab, hdc, &size, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
        GpiSetBitmap(hps, bitmap);
        // Rows are padded to whole 32-bit words. With cx = 13: (312 + 31) / 32 = 10 words, so 40
        // bytes for 39 bytes of pels.
        ULONG row = ((24 * header.cx + 31) / 32) * 4;
        BYTE* bits = (BYTE*)MemAlloc(row * header.cy + 4);
        BITMAPINFO2 info;
        memset(&info, 0, sizeof info);
        info.cbFix = 64;
        info.cx = header.cx;
        info.cy = header.cy;
        info.cPlanes = 1;
        info.cBitCount = 24;
        LONG scans = GpiQueryBitmapBits(hps, 0, (LONG)header.cy, bits, &info);
        FILE* out = fopen(rgbPath, "wb");
        // The bits come bottom row first, so counting down writes the top row first. y is signed
        // so that the loop can end below 0. If the file could not be opened, no row is written but
        // the scans line is still printed.
        for (LONG y = (LONG)header.cy - 1; y >= 0 && out; y--)
            for (ULONG x = 0; x < header.cx; x++)
            {
                const BYTE* pel = bits + (ULONG)y * row + 3 * x;
                // A 24-bit pel lies in memory as blue, green, red.
                BYTE rgb[3] = {pel[2], pel[1], pel[0]};
                fwrite(rgb, 1, 3, out);
            }
        if (out)
            fclose(out);
        printf("scans %d\n", (int)scans);
        // The bitmap must be out of the presentation space before GpiDeleteBitmap below, which
        // fails on a selected bitmap; the space is then detached and destroyed before its device
        // context is closed.
        GpiSetBitmap(hps, NULLHANDLE);
        GpiAssociate(hps, NULLHANDLE);
        GpiDestroyPS(hps);
        DevCloseDC(hdc);
        MemFree(bits);
    }
    GpiDeleteBitmap(bitmap);
    return 0;
}

// convert PATH: the layout and the converted block of a file, without PM.
static int Convert(const char* path)
{
    HFILE file = OpenFileRead(path);
    if (file == (HFILE)-1)
    {
        printf("open failed\n");
        return 0;
    }
    LONG size = SeekFile(file, 0, FILE_END);
    // Measuring the size left the file pointer at the end; without this the read would find no
    // data.
    SeekFile(file, 0, FILE_BEGIN);
    ULONG fileSize = size > 0 ? (ULONG)size : 0;
    // Rounds file size plus slack up to a multiple of 32: a sum of 100 gives 131 & ~31 = 128.
    BYTE* buffer = (BYTE*)MemAlloc(((fileSize + BITMAP_SLACK) + 31) & ~31u);
    if (fileSize)
        ReadFileBlocks(buffer, fileSize, 1, file);
    DosClose(file);
    LONG layout = DetectBitmapFormat(buffer);
    BitmapImage image = {0, 0, 0, 0};
    // Stays FALSE for a layout without a case below, which then prints its number and "image
    // none".
    BOOL ok = FALSE;
    switch (layout)
    {
    case BITMAP_LAYOUT_INFO40: ok = ConvertBitmapInfo40(buffer, fileSize, &image); break;
    case BITMAP_LAYOUT_INFO12: ok = ConvertBitmapInfo12(buffer, fileSize, &image); break;
    case BITMAP_LAYOUT_ARRAY12: ok = ConvertBitmapArray12(buffer, fileSize, &image); break;
    case BITMAP_LAYOUT_FILE2: ok = ConvertBitmapFile2(buffer, fileSize, &image); break;
    }
    printf("layout %d\n", (int)layout);
    if (ok)
    {
        // The block starts with the header, so it is read before ReleaseBitmapImage.
        const BITMAPINFOHEADER2* h = (const BITMAPINFOHEADER2*)image.block;
        printf("image %ux%u bits=%u planes=%u cbImage=%u info=%u copied=%u\n", (unsigned)h->cx,
               (unsigned)h->cy, (unsigned)h->cBitCount, (unsigned)h->cPlanes, (unsigned)h->cbImage,
               (unsigned)image.infoSize, (unsigned)image.pixelBytes);
        ReleaseBitmapImage(&image);
    }
    else
        printf("image none\n");
    MemFree(buffer);
    return 0;
}

// logo DIR N: shows the logo of a launcher in DIR and paints it N times more.
static int Logo(const char* dir, int times)
{
    HWND hwnd = CreateLogoWindow(g_launcher.hab, dir);
    g_launcher.hwndLogo = hwnd;
    printf("logo %s\n", hwnd ? "shown" : "none");
    for (int i = 0; hwnd && i < times; i++)
    {
        WinInvalidateRect(hwnd, 0, FALSE);
        // Paints at once. There is no message loop here, and repeated invalidations would
        // otherwise merge into one pending paint.
        WinUpdateWindow(hwnd);
    }
    if (hwnd)
        WinDestroyWindow(hwnd);
    return 0;
}

int main(int argc, char** argv)
{
    g_launcher.hab = WinInitialize(0);
    // Windows need a message queue on their thread, so it is created before any command runs.
    WinCreateMsgQueue(g_launcher.hab, 0);
    if (argc < 2)
        return 2;
    // Needs no operand: without lines, argc - 2 is 0 and an empty list is parsed.
    if (!strcmp(argv[1], "parse"))
        return Parse(argc - 2, argv + 2);
    if (!strcmp(argv[1], "tokens") && argc > 2)
        return Tokens(argv[2]);
    if (!strcmp(argv[1], "read") && argc > 2)
        return Read(argv[2]);
    if (!strcmp(argv[1], "bitmap") && argc > 2)
        return Bitmap(argv[2], argc > 3 ? argv[3] : 0);
    if (!strcmp(argv[1], "convert") && argc > 2)
        return Convert(argv[2]);
    if (!strcmp(argv[1], "logo") && argc > 3)
        return Logo(argv[2], atoi(argv[3]));
    // Reached by an unknown command or one with too few operands.
    return 2;
}
