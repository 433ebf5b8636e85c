// Descriptors through modify_ldt: glibc's i386 thread pointer lives in GS
// (a GDT entry), so FS and the local table are free for the program.
#include "ldt.h"

#include <asm/ldt.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace lx
{
namespace
{
uint16_t segment(uint32_t entry, uint32_t base, uint32_t limit, bool code16, bool bits32)
{
    user_desc d{};
    d.entry_number = entry;
    d.base_addr = base;
    d.limit = limit;
    d.seg_32bit = bits32 ? 1 : 0;
    d.contents = code16 ? MODIFY_LDT_CONTENTS_CODE : MODIFY_LDT_CONTENTS_DATA;
    d.read_exec_only = 0;
    d.limit_in_pages = 0;
    d.seg_not_present = 0;
    d.useable = 1;
    if (syscall(SYS_modify_ldt, 1, &d, sizeof d) != 0) return 0;
    return (uint16_t)(entry << 3 | 4 | 3); // table indicator: LDT; ring 3
}
} // namespace

uint16_t ldtDataSegment(uint32_t entry, uint32_t base, uint32_t limit)
{
    return segment(entry, base, limit, false, true);
}

uint16_t ldtCode16Segment(uint32_t entry, uint32_t base, uint32_t limit)
{
    return segment(entry, base, limit, true, false);
}

bool makeTile(uint32_t selector)
{
    uint32_t entry = selector >> 3;
    if ((selector & 4) == 0 || entry == 0 || entry >= kLdtEntryFs) return false;
    return segment(entry, entry << 16, 0xFFFF, false, false) != 0;
}

} // namespace lx
