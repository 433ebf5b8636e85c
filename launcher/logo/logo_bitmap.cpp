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
    ULONG entries;  // palette entries of the image: 2 to the power of the bits per pel
    ULONG named;    // palette entries the file says it holds: its colours used, else `entries`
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
    h->named = h->entries;
    if (!small && h->size >= 36 && Read32(p + 32) != 0)
        h->named = Read32(p + 32);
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

ULONG ExpandRgbPalette(BYTE* dest, const BYTE* src, ULONG entries)
{
    for (ULONG i = 0; i < entries; i++)
    {
        dest[4 * i] = src[3 * i];
        dest[4 * i + 1] = src[3 * i + 1];
        dest[4 * i + 2] = src[3 * i + 2];
        dest[4 * i + 3] = 0;
    }
    return entries;
}

// Where an image's palette and pixels lie in the file.
typedef struct ImagePlace
{
    ULONG entries;   // palette entries to copy, up to the image's
    ULONG entrySize; // 3 or 4 bytes each
    ULONG pixelsAt;  // file offset of the pixels
} ImagePlace;

// The pixels lie at the pixel offset of the "BM" file header (at
// `fileHeader`; ~0: none) where that offset lies after the headers and
// leaves a row of pixels in the file. The entries the header names must
// then fit between the headers and that offset; where only exactly that
// many 3-byte entries fit, the palette is read so; a file that names more
// cannot be shown in its colours and is refused. Otherwise, in layouts 1
// and 2 (`afterPalette`), the pixels follow the entries the header names;
// layouts 3 and 4 keep the offset all the same (beyond the end of the file
// it gives no pixels; inside the headers it is refused).
static BOOL PlaceImage(const BYTE* file, ULONG fileSize, const BitmapHeader* h, BOOL small, ULONG fileHeader,
                       BOOL afterPalette, ImagePlace* place)
{
    uint64_t paletteAt = (uint64_t)h->offset + h->size;
    place->entrySize = small ? 3 : 4;
    place->entries = h->named < h->entries ? h->named : h->entries;
    if (fileHeader != ~0u)
    {
        ULONG offset = Read32(file + fileHeader + 10);
        BOOL usable = offset >= paletteAt && (uint64_t)offset + h->rowSize <= fileSize;
        if (usable || !afterPalette)
        {
            if (offset < paletteAt)
                return FALSE;
            uint64_t room = offset - paletteAt;
            if ((uint64_t)place->entrySize * h->named > room)
            {
                if (small || 3 * (uint64_t)h->named != room)
                    return FALSE;
                place->entrySize = 3;
            }
            place->pixelsAt = offset;
            return TRUE;
        }
    }
    uint64_t pixels = paletteAt + (uint64_t)place->entrySize * h->named;
    if (pixels > 0xFFFFFFFFu)
        return FALSE;
    place->pixelsAt = (ULONG)pixels;
    return TRUE;
}

// 4-byte entries are copied as they are, 3-byte ones widened; the slots of
// entries the file lacks stay zero.
static BOOL CopyPalette(const BYTE* file, ULONG fileSize, const BitmapHeader* h, const ImagePlace* place,
                        BitmapImage* image)
{
    if (!place->entries)
        return TRUE;
    uint64_t start = (uint64_t)h->offset + h->size;
    if (place->entrySize == 4)
    {
        CopyFromFile(image->block + 64, file, fileSize, (ULONG)start, 4 * place->entries);
        return TRUE;
    }
    // Read in place: the entries lie in the file or in the zero slack behind it.
    if (start + 3 * (uint64_t)place->entries > RoundUp32(fileSize + BITMAP_SLACK))
        return FALSE;
    ExpandRgbPalette(image->block + 64, file + start, place->entries);
    return TRUE;
}

static void CopyPixels(const BYTE* file, ULONG fileSize, ULONG from, const BitmapHeader* h, BitmapImage* image)
{
    image->pixelBytes = CopyFromFile(image->pixels, file, fileSize, from, h->imageSize);
}

// The first position that does not begin with "BM" or "BA"; *fileHeader
// receives the position of the last "BM" before it (~0 for none).
static ULONG SkipFileHeaders(const BYTE* file, ULONG fileSize, ULONG* fileHeader)
{
    ULONG at = 0;
    *fileHeader = ~0u;
    while (at < fileSize)
    {
        ULONG type = Read16(file + at);
        if (type != TYPE_BM && type != TYPE_BA)
            break;
        *fileHeader = type == TYPE_BM ? at : ~0u;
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

// The information header at `offset`, its palette and its pixels, placed
// by the file header at `fileHeader` (~0: none); see PlaceImage.
static BOOL ConvertImage(const BYTE* file, ULONG fileSize, ULONG offset, ULONG fileHeader, BOOL small,
                         BOOL afterPalette, BitmapImage* image)
{
    BitmapHeader h;
    ImagePlace place;
    image->block = 0;
    if (!ReadHeader(file, fileSize, offset, small, &h) ||
        !PlaceImage(file, fileSize, &h, small, fileHeader, afterPalette, &place) || !StartImage(&h, image))
        return FALSE;
    if (!CopyPalette(file, fileSize, &h, &place, image))
        return Fail(image);
    CopyPixels(file, fileSize, place.pixelsAt, &h, image);
    return TRUE;
}

// Layouts 1 and 2: the information header at the first position that is no
// file header.
static BOOL ConvertFromInfoHeader(const BYTE* file, ULONG fileSize, BOOL small, BitmapImage* image)
{
    ULONG fileHeader;
    ULONG at = SkipFileHeaders(file, fileSize, &fileHeader);
    return ConvertImage(file, fileSize, at, fileHeader, small, TRUE, image);
}

BOOL ConvertBitmapInfo40(const BYTE* file, ULONG fileSize, BitmapImage* image)
{
    return ConvertFromInfoHeader(file, fileSize, FALSE, image);
}

BOOL ConvertBitmapInfo12(const BYTE* file, ULONG fileSize, BitmapImage* image)
{
    return ConvertFromInfoHeader(file, fileSize, TRUE, image);
}

// Layouts 3 and 4: a "BM" file header (behind an array header, if any) and
// the information header after it.
static BOOL ConvertFromFileHeader(const BYTE* file, ULONG fileSize, BOOL small, BitmapImage* image)
{
    ULONG at;
    image->block = 0;
    if (!FindFileHeader(file, fileSize, &at))
        return FALSE;
    return ConvertImage(file, fileSize, at + FILE_HEADER_SIZE, at, small, FALSE, image);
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
