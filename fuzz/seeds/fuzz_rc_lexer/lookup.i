    406, "ab" "cd"
    401 + 99, "2000"
END

POINTER 1000 LOADONCALL "pointer.ptr"
ICON 1001 pointer.ptr
BITMAP 7500 "logo.bmp"
RESOURCE 3000 600 PRELOAD FIXED "chunk.bin"

DLGTEMPLATE 7500 LOADONCALL MOVEABLE DISCARDABLE
BEGIN
    DIALOG "", 7500, 73, 67, 214, 43, 0x10000000L | 0x04000000L | 0x00000080L
            PRESPARAMS 15L, "12."
    BEGIN
        CTEXT "Setup is initializing. Please wait ...", 101, 49, 17, 153, 9, 0x00000400L | 0x00002000L
        ICON 1000, 1000, 24, 13, 18, 16
    END
END

DLGTEMPLATE 7501
BEGIN
    DIALOG "", 7501, 39, 76, 192, 114, , 0x00000100L
            PRESPARAMS 15L, "8.Helv"
END

DLGTEMPLATE 20 850
BEGIN
    DIALOG "All ~controls", 20, 35, 38, 280, 183, 0x00000080L | 0x04000000L | 0x10000000L,
           0x00000001L | 0x00000002L
    BEGIN
        GROUPBOX "Product Selection", 100, 13, 87, 257, 90
        AUTOCHECKBOX "Install Tarix ~Runtime", 2000, 21, 157, 239, 10, 0x00010000L
        LTEXT "A~udio adapter:", 4000, 38, 144, 61, 8, 0x00002000L | 0x40000000L | NOT 0x00010000L
        COMBOBOX "Harborline\nReefdeck", 5000, 108, 98, 82, 56, 0x0004L | 0x40000000L
        COMBOBOX "", 5001, 1, 2, 3, 4
        CHECKBOX "Check", 2001, 21, 128, 239, 10
        CTEXT "Centre", 11, 5, 6, 7, 8
        RTEXT "Right", 12, 5, 6, 7, 8
        ENTRYFIELD "", 3000, 17, 56, 245, 9, 0x00000008L | 0x00000004L
        DEFPUSHBUTTON "~Begin Install", 1, 23, 7, 70, 14
        PUSHBUTTON "E~xit Install", 1000, 187, 7, 70, 14
        CONTROL "Custom", 6000, -5, -6, 7, 8, "MyClass", 0x80000000L | 0x10
                PRESPARAMS 1L, 0x00FF0000L
                PRESPARAMS 0x1234, "a", 0x01020304
        BEGIN
            CONTROL 77, 6001, 1, 1, 2, 2, 3, 0L | 0x80000000L
        END
    END
END

DLGTEMPLATE 21
{
    FRAME "Braces", 21, 0, 0, 10, 10, 0x80000000L, 0x00000001L
    {
        PRESPARAMS 15L, "10.System Proportional"
        LTEXT "x", 1, 0, 0, 1, 1
    }
}

rcinclude "included.rc"
