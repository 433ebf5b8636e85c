/* The Workplace Shell's services for programs: object classes and objects
   on the desktop. */
#ifndef PMWP_INCLUDED
#define PMWP_INCLUDED

#ifdef __cplusplus
extern "C" {
#endif

#ifdef INCL_WINWORKPLACE
#define INCL_WPCLASS
#endif

#ifndef RC_INVOKED
typedef LHANDLE HOBJECT;
#endif

#if defined(INCL_WPCLASS) || !defined(INCL_NOCOMMON)
/* WinCreateObject: what to do when an object with the setup string's
   OBJECTID already exists */
#define CO_FAILIFEXISTS 0
#define CO_REPLACEIFEXISTS 1
#define CO_UPDATEIFEXISTS 2

#ifndef RC_INVOKED
/* A folder is a standard folder ("<WP_DESKTOP>", ...), a folder's object
   id, or a folder path on the machine. The handle, or 0 on failure. */
HOBJECT APIENTRY WinCreateObject(PCSZ pszClassName, PCSZ pszTitle, PCSZ pszSetupString,
                                 PCSZ pszLocation, ULONG ulFlags);
/* The class's code lives in a class library (a module name along the
   machine's libpath, or a path). TRUE when the library was found; it is
   not loaded. */
BOOL APIENTRY WinRegisterObjectClass(PCSZ pszClassName, PCSZ pszModName);
#endif
#endif

#ifdef __cplusplus
}
#endif

#endif /* PMWP_INCLUDED */
