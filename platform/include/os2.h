/* The OS/2 API for programs and resource scripts. Define the INCL_
   selectors of what you use before including it (INCL_BASE, INCL_DOS...,
   INCL_PM, INCL_WIN..., INCL_GPI..., INCL_WINWORKPLACE); without any, the
   common parts of each family are declared. */
#ifndef __OS2_H__
#define __OS2_H__
#define OS2_INCLUDED

#include <os2def.h>
#include <bse.h>
#include <pm.h>

#endif /* __OS2_H__ */
