# 0 "install_tool/txos2ins.rc"
# 0 "<built-in>"
# 0 "<command-line>"
# 0 "<command-line>" 2
# 1 "install_tool/txos2ins.rc"
# 1 "platform/include/os2.h" 1
# 9 "platform/include/os2.h"
# 1 "platform/include/os2def.h" 1
# 10 "platform/include/os2.h" 2
# 1 "platform/include/bse.h" 1
# 11 "platform/include/bse.h"
# 1 "platform/include/bsedos.h" 1
# 300 "platform/include/bsedos.h"
# 1 "platform/include/bsememf.h" 1
# 301 "platform/include/bsedos.h" 2
# 12 "platform/include/bse.h" 2
# 1 "platform/include/bseerr.h" 1
# 13 "platform/include/bse.h" 2
# 11 "platform/include/os2.h" 2
# 1 "platform/include/pm.h" 1
# 15 "platform/include/pm.h"
# 1 "platform/include/pmwin.h" 1
# 16 "platform/include/pm.h" 2
# 1 "platform/include/pmgpi.h" 1
# 17 "platform/include/pm.h" 2
# 1 "platform/include/pmdev.h" 1
# 18 "platform/include/pm.h" 2
# 1 "platform/include/pmwp.h" 1
# 19 "platform/include/pm.h" 2
# 12 "platform/include/os2.h" 2
# 4 "install_tool/txos2ins.rc" 2
CODEPAGE 437
DLGTEMPLATE 1
BEGIN
    DIALOG "Tarix Installation Options", 100, 35, 38, 280, 183,
        0x00000080 | 0x04000000 | 0x10000000, 0x00000001 | 0x00000002
    BEGIN
        CONTROL "Product Selection", 100, 13, 87, 257, 90, ((PSZ)0xffff0005),
            0x0002 | 0x00010000 | 0x80000000
        CONTROL "Install Tarix ~Runtime", 2000, 21, 157, 239, 10, ((PSZ)0xffff0003),
            2 | 0x00010000 | 0x00020000 | 0x80000000
        CONTROL "A~udio adapter:", 4000, 38, 144, 61, 8, ((PSZ)0xffff0005),
            0x0001 | 0x00002000 | 0x40000000 | 0x80000000
        CONTROL "Harborline\nReefdeck", 5000, 108, 98, 82, 56, ((PSZ)0xffff0002),
            4 | 0x00020000 | 0x40000000 | 0x80000000
        CONTROL "Install Tarix ~Modem", 2001, 21, 128, 239, 10, ((PSZ)0xffff0003),
            2 | 0x00020000 | 0x80000000
        CONTROL "Install ~FAX Support", 2002, 21, 116, 239, 10, ((PSZ)0xffff0003),
            2 | 0x00020000 | 0x80000000
        CONTROL "Install Telephone ~Answering Machine Support", 2003, 21, 104, 239, 10, ((PSZ)0xffff0003),
            2 | 0x00020000 | 0x80000000
        CONTROL "Install WINOS2 Applications", 2004, 21, 92, 239, 10, ((PSZ)0xffff0003),
            2 | 0x00020000 | 0x80000000
        CONTROL "~Source directory containing installation files", 100, 15, 69, 192, 8, ((PSZ)0xffff0005),
            0x0001 | 0x00002000 | 0x00010000 | 0x80000000
        CONTROL "", 3000, 17, 56, 245, 9, ((PSZ)0xffff0006),
            0x00000008 | 0x00000004 | 0x00020000 | 0x80000000
        CONTROL "~Target base directory for Tarix files", 100, 15, 41, 192, 8, ((PSZ)0xffff0005),
            0x0001 | 0x00002000 | 0x80000000
        CONTROL "", 3001, 17, 28, 245, 9, ((PSZ)0xffff0006),
            0x00000008 | 0x00000004 | 0x00020000 | 0x80000000
        CONTROL "~Begin Install", 1, 23, 7, 70, 14, ((PSZ)0xffff0003),
            0 | 0x0400 | 0x00020000 | 0x80000000
        CONTROL "~Cancel", 2, 105, 7, 70, 14, ((PSZ)0xffff0003),
            0 | 0x00020000 | 0x80000000
        CONTROL "E~xit Install", 1000, 187, 7, 70, 14, ((PSZ)0xffff0003),
            0 | 0x00020000 | 0x80000000
    END
END
