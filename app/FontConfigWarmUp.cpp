/*
 * Starts fontconfig loading on its own thread; without fontconfig, returns an empty thread.
 */
#include "app/FontConfigWarmUp.h"

#ifdef TALLYRA_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

std::thread startFontConfigWarmUp()
{
#ifdef TALLYRA_HAVE_FONTCONFIG
    return std::thread([] { FcInit(); });
#else
    return {};
#endif
}
