# 0 "tests/pm/pmprobe.rc"
# 0 "<built-in>"
# 0 "<command-line>"
# 0 "<command-line>" 2
# 1 "tests/pm/pmprobe.rc"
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
# 4 "tests/pm/pmprobe.rc" 2
STRINGTABLE
BEGIN
    1, "Hello, world"
    2, ""
    3, "\x82\xa0\x82\xa2"
END
DLGTEMPLATE 100
BEGIN
    DIALOG "Probe Options", 100, 35, 38, 280, 183, 0x00000080 | 0x04000000 | 0x10000000,
           0x00000001 | 0x00000002
    BEGIN
        GROUPBOX "Products", 101, 13, 87, 257, 90
        AUTOCHECKBOX "Install ~Runtime", 2000, 21, 157, 239, 10, 0x00010000
        LTEXT "A~udio adapter:", 4000, 38, 144, 61, 8, 0x00002000 | 0x40000000 | NOT 0x00010000
        COMBOBOX "Harborline\nReefdeck", 5000, 108, 98, 82, 56, 4 | 0x40000000
        AUTOCHECKBOX "Install ~Modem", 2001, 21, 128, 239, 10
        AUTOCHECKBOX "Install ~FAX Support", 2002, 21, 116, 239, 10
        LTEXT "~Source directory", 102, 15, 69, 192, 8, 0x00002000 | 0x00010000
        ENTRYFIELD "", 3000, 17, 56, 245, 9, 0x00000008 | 0x00000004
        DEFPUSHBUTTON "~Begin Install", 1, 23, 7, 70, 14
        PUSHBUTTON "~Cancel", 2, 105, 7, 70, 14
        PUSHBUTTON "E~xit Install", 1000, 187, 7, 70, 14
    END
END
DLGTEMPLATE 200
BEGIN
    DIALOG "", 200, 39, 76, 192, 114, 0x10000000 | 0x04000000 | 0x00000080, 0x00000100
        PRESPARAMS 15, "8.Helv"
    BEGIN
    END
END
