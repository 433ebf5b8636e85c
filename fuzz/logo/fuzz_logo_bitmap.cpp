// Any file given to the bitmap reader's layout detection and conversions is
// read and written only inside its buffers.
#define INCL_BASE
#define INCL_PM
#define INCL_WINWORKPLACE
#include <os2.h>
#define INCL_OS2MM
#include <os2me.h>


#include "logo_bitmap.h"
#include "memory.h"

#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    // The reader's file buffer: the file and zero slack, in a block of
    // exactly that size so that the sanitizer sees any read beyond it.
    ULONG fileSize = (ULONG)size;
    ULONG bufferSize = (fileSize + BITMAP_SLACK + 31) & ~31u;
    BYTE* buffer = new BYTE[bufferSize]();
    memcpy(buffer, data, size);
    BitmapImage image = {0, 0, 0, 0};
    BOOL ok = FALSE;
    switch (DetectBitmapFormat(buffer))
    {
    case BITMAP_LAYOUT_INFO40: ok = ConvertBitmapInfo40(buffer, fileSize, &image); break;
    case BITMAP_LAYOUT_INFO12: ok = ConvertBitmapInfo12(buffer, fileSize, &image); break;
    case BITMAP_LAYOUT_ARRAY12: ok = ConvertBitmapArray12(buffer, fileSize, &image); break;
    case BITMAP_LAYOUT_FILE2: ok = ConvertBitmapFile2(buffer, fileSize, &image); break;
    }
    if (ok)
    {
        const BITMAPINFOHEADER2* h = (const BITMAPINFOHEADER2*)image.block;
        if (image.pixelBytes > h->cbImage)
            __builtin_trap();
        // Touch the last pixel byte: the block must hold the whole image.
        if (h->cbImage)
            image.pixels[h->cbImage - 1] ^= 0;
        ReleaseBitmapImage(&image);
    }
    delete[] buffer;
    return 0;
}
