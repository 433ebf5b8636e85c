#define INCL_BASE
#define INCL_GPI
#include <os2.h>

#include <stdint.h>

#include "logo_bitmap.h"

#include "memory.h"

// The anchor block of the window that asked for the bitmap, kept for the
// memory device context.
static HAB bitmapHab;

static ULONG RoundUp32(ULONG n)
{
    return (n + 31) & ~31u;
}

static ULONG Read16(const BYTE* p)
{
    return (ULONG)p[0] | (ULONG)p[1] << 8;
}

static ULONG Read32(const BYTE* p)
{
    return (ULONG)p[0] | (ULONG)p[1] << 8 | (ULONG)p[2] << 16 | (ULONG)p[3] << 24;
}

#define TYPE_BM 0x4D42
#define TYPE_BA 0x4142
#define FILE_HEADER_SIZE 14

// What the conversions read from an information header.
typedef struct BitmapHeader
{
    ULONG offset;   // of the information header in the file
    ULONG size;     // its own size field
    ULONG width;
    ULONG height;
    ULONG planes;
    ULONG bitsPerPel;
    ULONG entries;  // palette entries
    ULONG rowSize;
    ULONG imageSize;
} BitmapHeader;

// The fields of the header at `offset`. Sizes are computed in 32 bits as
// the format defines them; headers whose sizes wrap, or that do not lie in
// the buffer, are refused, so no later read or write leaves a buffer.
static BOOL ReadHeader(const BYTE* file, ULONG fileSize, ULONG offset, BOOL small, BitmapHeader* h)
{
    // The buffer holds the file and at least BITMAP_SLACK zero bytes.
    if (offset > fileSize)
        return FALSE;
    const BYTE* p = file + offset;
    h->offset = offset;
    h->size = Read32(p);
    if (small)
    {
        h->width = Read16(p + 4);
        h->height = Read16(p + 6);
        h->planes = Read16(p + 8);
        h->bitsPerPel = Read16(p + 10);
    }
    else
    {
        // Below 16 bytes the fields are not there; longer headers (later
        // Windows ones too) keep them at the same places, but must lie in
        // the file.
        if (h->size < 16 || h->size > fileSize - offset)
            return FALSE;
        h->width = Read32(p + 4);
        h->height = Read32(p + 8);
        h->planes = Read16(p + 12);
        h->bitsPerPel = Read16(p + 14);
        // Compressed pixels cannot be shown as they are.
        if (h->size >= 20 && Read32(p + 16) != 0)
            return FALSE;
    }
    ULONG b = h->bitsPerPel;
    h->entries = (b == 24 || b >= 16) ? 0 : (1u << b) & 0xFFFF;
    // Palettes wider than 8 bits per pel exist in no bitmap PM can show.
    if (h->entries > 256)
        return FALSE;
    uint64_t row = (((uint64_t)b * h->width + 31) / 32) * 4;
    uint64_t image = (uint64_t)h->planes * row * h->height;
    if (row > 0xFFFFFFFFu || image > 0xFFFFFFFFu)
        return FALSE;
    h->rowSize = (ULONG)row;
    h->imageSize = (ULONG)image;
    return TRUE;
}

// Copies up to `count` bytes from file offset `from`, never beyond the
// end of the file; returns the number copied.
static ULONG CopyFromFile(BYTE* dest, const BYTE* file, ULONG fileSize, ULONG from, ULONG count)
{
    if (from >= fileSize)
        return 0;
    ULONG available = fileSize - from;
    ULONG n = count < available ? count : available;
    for (ULONG i = 0; i < n; i++)
        dest[i] = file[from + i];
    return n;
}

// Allocates the one block of a converted bitmap and fills its header.
static BOOL StartImage(const BitmapHeader* h, BitmapImage* image)
{
    uint64_t info = 64 + 4 * (uint64_t)h->entries;
    uint64_t total = info + h->imageSize + 100;
    if (total > 0xFFFFFFE0u)
        return FALSE;
    image->block = (BYTE*)MemAlloc(RoundUp32((ULONG)total));
    if (!image->block)
        return FALSE;
    image->infoSize = (ULONG)info;
    image->pixels = image->block + info;
    image->pixelBytes = 0;
    BITMAPINFOHEADER2* bih = (BITMAPINFOHEADER2*)image->block;
    bih->cbFix = 64;
    bih->cx = h->width;
    bih->cy = h->height;
    bih->cPlanes = (USHORT)h->planes;
    bih->cBitCount = (USHORT)h->bitsPerPel;
    bih->cbImage = h->imageSize;
    return TRUE;
}

static BOOL CopyPalette4(const BYTE* file, ULONG fileSize, const BitmapHeader* h, BitmapImage* image)
{
    if (h->entries)
        CopyFromFile(image->block + 64, file, fileSize, h->offset + h->size, 4 * h->entries);
    return TRUE;
}

static BOOL CopyPalette3(const BYTE* file, ULONG fileSize, const BitmapHeader* h, BitmapImage* image)
{
    if (!h->entries)
        return TRUE;
    // Read in place: the entries lie in the file or in the zero slack behind it.
    uint64_t start = (uint64_t)h->offset + h->size;
    if (start + 3 * (uint64_t)h->entries > RoundUp32(fileSize + BITMAP_SLACK))
        return FALSE;
    ExpandRgbPalette(image->block + 64, file + start, h->bitsPerPel);
    return TRUE;
}

// 3-byte entries for 12-byte headers, 4-byte ones otherwise.
static BOOL CopyPalette(const BYTE* file, ULONG fileSize, const BitmapHeader* h, BOOL small, BitmapImage* image)
{
    return small ? CopyPalette3(file, fileSize, h, image) : CopyPalette4(file, fileSize, h, image);
}

static void CopyPixels(const BYTE* file, ULONG fileSize, ULONG from, const BitmapHeader* h, BitmapImage* image)
{
    image->pixelBytes = CopyFromFile(image->pixels, file, fileSize, from, h->imageSize);
}

// The first position that does not begin with "BM" or "BA".
static ULONG SkipFileHeaders(const BYTE* file, ULONG fileSize)
{
    ULONG at = 0;
    while (at < fileSize)
    {
        ULONG type = Read16(file + at);
        if (type != TYPE_BM && type != TYPE_BA)
            break;
        at += FILE_HEADER_SIZE;
    }
    return at;
}

// The "BM" file header of an array's first image or of a plain file.
static BOOL FindFileHeader(const BYTE* file, ULONG fileSize, ULONG* at)
{
    *at = 0;
    if (Read16(file) == TYPE_BA)
        *at = FILE_HEADER_SIZE;
    return *at + FILE_HEADER_SIZE <= fileSize && Read16(file + *at) == TYPE_BM;
}

static BOOL Fail(BitmapImage* image)
{
    ReleaseBitmapImage(image);
    return FALSE;
}

// Layouts 1 and 2: the information header at the first position that is no
// file header; the pixels right after the palette.
static BOOL ConvertFromInfoHeader(const BYTE* file, ULONG fileSize, BOOL small, BitmapImage* image)
{
    BitmapHeader h;
    image->block = 0;
    if (!ReadHeader(file, fileSize, SkipFileHeaders(file, fileSize), small, &h) || !StartImage(&h, image))
        return FALSE;
    if (!CopyPalette(file, fileSize, &h, small, image))
        return Fail(image);
    ULONG pixels = small ? h.offset + 12 + 3 * h.entries : h.offset + h.size + 4 * h.entries;
    CopyPixels(file, fileSize, pixels, &h, image);
    return TRUE;
}

BOOL ConvertBitmapInfo40(const BYTE* file, ULONG fileSize, BitmapImage* image)
{
    return ConvertFromInfoHeader(file, fileSize, FALSE, image);
}

BOOL ConvertBitmapInfo12(const BYTE* file, ULONG fileSize, BitmapImage* image)
{
    return ConvertFromInfoHeader(file, fileSize, TRUE, image);
}

// Layouts 3 and 4: a "BM" file header (behind an array header, if any), the
// information header after it, the pixels at the file header's offset.
static BOOL ConvertFromFileHeader(const BYTE* file, ULONG fileSize, BOOL small, BitmapImage* image)
{
    BitmapHeader h;
    ULONG at;
    image->block = 0;
    if (!FindFileHeader(file, fileSize, &at) ||
        !ReadHeader(file, fileSize, at + FILE_HEADER_SIZE, small, &h) || !StartImage(&h, image))
        return FALSE;
    if (!CopyPalette(file, fileSize, &h, small, image))
        return Fail(image);
    CopyPixels(file, fileSize, Read32(file + at + 10), &h, image);
    return TRUE;
}

BOOL ConvertBitmapArray12(const BYTE* file, ULONG fileSize, BitmapImage* image)
{
    return ConvertFromFileHeader(file, fileSize, TRUE, image);
}

BOOL ConvertBitmapFile2(const BYTE* file, ULONG fileSize, BitmapImage* image)
{
    return ConvertFromFileHeader(file, fileSize, FALSE, image);
}

void ReleaseBitmapImage(BitmapImage* image)
{
    MemFree(image->block);
    image->block = 0;
    image->pixels = 0;
}

ULONG ExpandRgbPalette(BYTE* dest, const BYTE* src, ULONG bitsPerPel)
{
    ULONG entries = bitsPerPel >= 32 ? 0 : 1u << bitsPerPel;
    for (ULONG i = 0; i < entries; i++)
    {
        dest[4 * i] = src[3 * i];
        dest[4 * i + 1] = src[3 * i + 1];
        dest[4 * i + 2] = src[3 * i + 2];
        dest[4 * i + 3] = 0;
    }
    return entries;
}

LONG DetectBitmapFormat(const BYTE* file)
{
    switch (Read16(file))
    {
    case TYPE_BA:
        return Read32(file + 28) == 12 ? BITMAP_LAYOUT_ARRAY12 : BITMAP_LAYOUT_FILE2;
    case TYPE_BM:
        if (Read32(file + 14) == 12)
            return BITMAP_LAYOUT_INFO12;
        return Read32(file + 14) == 40 ? BITMAP_LAYOUT_INFO40 : BITMAP_LAYOUT_FILE2;
    case 12:
        return BITMAP_LAYOUT_INFO12;
    case 40:
        return BITMAP_LAYOUT_INFO40;
    default:
        return BITMAP_LAYOUT_NONE;
    }
}

HBITMAP CreateBitmapFromInfo(const BitmapImage* image)
{
    HDC hdc = DevOpenDC(bitmapHab, OD_MEMORY, "*", 0, 0, NULLHANDLE);
    if (!hdc)
        return 0;
    SIZEL size = {0, 0};
    HPS hps = GpiCreatePS(bitmapHab, hdc, &size, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    HBITMAP bitmap = 0;
    if (hps)
    {
        bitmap = GpiCreateBitmap(hps, (PBITMAPINFOHEADER2)image->block, CBM_INIT, image->pixels,
                                 (PBITMAPINFO2)image->block);
        GpiAssociate(hps, NULLHANDLE);
        GpiDestroyPS(hps);
    }
    DevCloseDC(hdc);
    return bitmap;
}

HFILE OpenFileRead(const char* path)
{
    HFILE file = 0;
    ULONG action = 0;
    if (DosOpen(path, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, 0) != NO_ERROR)
        return (HFILE)-1;
    return file;
}

LONG SeekFile(HFILE file, LONG offset, ULONG method)
{
    ULONG position = 0;
    if (DosSetFilePtr(file, offset, method, &position) != NO_ERROR)
        return -1;
    return (LONG)position;
}

BOOL ReadFileBlocks(void* buffer, ULONG size, ULONG count, HFILE file)
{
    uint64_t total = (uint64_t)size * count;
    BYTE* at = (BYTE*)buffer;
    while (total > 0)
    {
        ULONG piece = total > BITMAP_READ_PIECE ? BITMAP_READ_PIECE : (ULONG)total;
        ULONG got = 0;
        if (DosRead(file, at, piece, &got) != NO_ERROR || got != piece)
            return FALSE;
        at += piece;
        total -= piece;
    }
    return TRUE;
}

HBITMAP LoadBitmapFile(const char* path, HAB hab)
{
    bitmapHab = hab;
    HFILE file = OpenFileRead(path);
    if (file == 0 || file == (HFILE)-1)
        return 0;
    LONG size = SeekFile(file, 0, FILE_END);
    if (size <= 0 || (ULONG)size > 0xFFFFFFFFu - 2 * BITMAP_SLACK || SeekFile(file, 0, FILE_BEGIN) != 0)
    {
        DosClose(file);
        return 0;
    }
    ULONG fileSize = (ULONG)size;
    BYTE* buffer = (BYTE*)MemAlloc(RoundUp32(fileSize + BITMAP_SLACK));
    if (!buffer)
    {
        DosClose(file);
        return 0;
    }
    BOOL read = ReadFileBlocks(buffer, fileSize, 1, file);
    DosClose(file);
    HBITMAP bitmap = 0;
    BitmapImage image = {0, 0, 0, 0};
    BOOL converted = FALSE;
    if (read)
    {
        switch (DetectBitmapFormat(buffer))
        {
        case BITMAP_LAYOUT_INFO40:
            converted = ConvertBitmapInfo40(buffer, fileSize, &image);
            break;
        case BITMAP_LAYOUT_INFO12:
            converted = ConvertBitmapInfo12(buffer, fileSize, &image);
            break;
        case BITMAP_LAYOUT_ARRAY12:
            converted = ConvertBitmapArray12(buffer, fileSize, &image);
            break;
        case BITMAP_LAYOUT_FILE2:
            converted = ConvertBitmapFile2(buffer, fileSize, &image);
            break;
        }
    }
    if (converted)
    {
        bitmap = CreateBitmapFromInfo(&image);
        ReleaseBitmapImage(&image);
    }
    MemFree(buffer);
    return bitmap;
}
