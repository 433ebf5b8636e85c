/* Page memory flags of DosAllocMem and DosFreeMem. */
#ifndef __BSEMEMF_H__
#define __BSEMEMF_H__

#define PAG_READ 0x00000001
#define PAG_WRITE 0x00000002
#define PAG_EXECUTE 0x00000004
#define PAG_GUARD 0x00000008
#define PAG_DEFAULT 0x00000400
#define PAG_COMMIT 0x00000010
#define PAG_DECOMMIT 0x00000020
#define OBJ_TILE 0x00000040

#endif /* __BSEMEMF_H__ */
