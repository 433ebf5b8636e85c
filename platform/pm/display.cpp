// The table of display back ends, chosen once per process by the `display`
// setting. A back end that is not built here has no entry; the headless one
// always exists and takes over for any name it does not know.
#include <cstring>

#include "display.h"
#include "host.h"
#ifdef QM_HAVE_X11
#include "x11/x11.h"
#endif

namespace display
{
namespace
{
const Backend* const table[] = {
    &headlessBackend,
#ifdef QM_HAVE_X11
    &x11Backend,
#endif
};
} // namespace

const Backend& backend()
{
    static const Backend* chosen = [] {
        const std::string& want = os2host::settings().display;
        const Backend* b = &headlessBackend;
        for (const Backend* cand : table)
            if (want == cand->name)
                b = cand;
        if (!b->init())
            b = &headlessBackend;
        return b;
    }();
    return *chosen;
}

} // namespace display
