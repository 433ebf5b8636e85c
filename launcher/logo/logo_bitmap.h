// The bitmap file reader of the logo window: a bitmap file from the
// installation disk becomes a PM bitmap. Accepted: "BM" files with a 12-byte
// (OS/2 1.x), 40-byte (Windows 3) or other 2.0-style information header, the
// first image of an OS/2 bitmap array ("BA"), and files that begin directly
// with a 12-byte or 40-byte information header; uncompressed pixels.
#pragma once

#include <os2.h>

#define BITMAP_LAYOUT_NONE 0
#define BITMAP_LAYOUT_INFO40 1  // 40-byte header; pixels at a usable file offset, else after the palette
#define BITMAP_LAYOUT_INFO12 2  // 12-byte header; pixels at a usable file offset, else after the palette
#define BITMAP_LAYOUT_ARRAY12 3 // "BA" array of 1.x bitmaps, pixels at the file offset
#define BITMAP_LAYOUT_FILE2 4   // 2.0-style header, pixels at the file offset

#define BITMAP_SLACK 1024     // zero bytes behind the file in its buffer
#define BITMAP_READ_PIECE 16384

// A converted bitmap: one zero-filled block that holds a 64-byte
// BITMAPINFOHEADER2, the palette of RGB2 entries and the pixel data.
typedef struct BitmapImage
{
    BYTE* block;
    ULONG infoSize;   // header and palette: 64 + 4 x entries
    BYTE* pixels;     // inside block
    ULONG pixelBytes; // bytes copied from the file (the rest stays zero)
} BitmapImage;

// A PM bitmap of the file, or 0.
HBITMAP LoadBitmapFile(const char* path, HAB hab);
// The layout of a file buffer (it holds the file and BITMAP_SLACK zero
// bytes), or BITMAP_LAYOUT_NONE.
LONG DetectBitmapFormat(const BYTE* file);
BOOL ConvertBitmapInfo40(const BYTE* file, ULONG fileSize, BitmapImage* image);
BOOL ConvertBitmapInfo12(const BYTE* file, ULONG fileSize, BitmapImage* image);
BOOL ConvertBitmapArray12(const BYTE* file, ULONG fileSize, BitmapImage* image);
BOOL ConvertBitmapFile2(const BYTE* file, ULONG fileSize, BitmapImage* image);
void ReleaseBitmapImage(BitmapImage* image);
// Widens `entries` 3-byte entries (blue, green, red) into 4-byte ones with a
// zero fourth byte; returns the number of entries.
ULONG ExpandRgbPalette(BYTE* dest, const BYTE* src, ULONG entries);
HBITMAP CreateBitmapFromInfo(const BitmapImage* image);

// File services of the reader.
HFILE OpenFileRead(const char* path); // a handle, or (HFILE)-1
LONG SeekFile(HFILE file, LONG offset, ULONG method); // the new position, or -1
BOOL ReadFileBlocks(void* buffer, ULONG size, ULONG count, HFILE file);
