// Code pages and double-byte characters (the NLS services): the process's
// code page is the machine's OS2HOST_CODEPAGE, and the lead bytes of each
// code page are those the whole layer steps through texts with.
#include <algorithm>
#include <cstring>
#include <string>

#include "dos_internal.h"

using namespace dos;

// The process's code page, then the system's prepared code pages: the
// machine prepares the one code page it runs with.
APIRET DosQueryCp(ULONG cb, PULONG arCP, PULONG pcCP)
{
    if (!pcCP || (!arCP && cb))
        return ERROR_INVALID_PARAMETER;
    APIRET rc;
    if (faulted("DosQueryCp", "", &rc))
        return rc;
    const ULONG cp = (ULONG)os2host::settings().codePage;
    const ULONG list[] = {cp, cp};
    ULONG n = std::min<ULONG>(cb / sizeof(ULONG), 2);
    std::memcpy(arCP, list, n * sizeof(ULONG));
    *pcCP = n * sizeof(ULONG);
    return n < 2 ? ERROR_CPLIST_TOO_SMALL : NO_ERROR;
}

// The lead-byte ranges of a code page (0: the process's) as pairs of first
// and last byte, ended by two zero bytes; a buffer too short for the whole
// table gets what fits. Every country has the same ranges.
APIRET DosQueryDBCSEnv(ULONG cb, PCOUNTRYCODE pcc, PCHAR pBuf)
{
    if (!pcc || (!pBuf && cb))
        return ERROR_INVALID_PARAMETER;
    APIRET rc;
    if (faulted("DosQueryDBCSEnv", std::to_string(pcc->codepage), &rc))
        return rc;
    int cp = pcc->codepage ? (int)pcc->codepage : os2host::settings().codePage;
    const std::vector<os2host::LeadByteRange>* ranges = os2host::leadByteRanges(cp);
    if (!ranges)
        return ERROR_NLS_NO_CTRY_CODE;
    std::string table;
    for (const os2host::LeadByteRange& r : *ranges)
    {
        table += (char)r.first;
        table += (char)r.last;
    }
    table.append(2, '\0');
    std::memcpy(pBuf, table.data(), std::min<size_t>(cb, table.size()));
    return cb < table.size() ? ERROR_NLS_TABLE_TRUNCATED : NO_ERROR;
}
