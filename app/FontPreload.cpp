#include "FontPreload.h"

#ifdef KESTA_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

FontPreload::FontPreload()
{
#ifdef KESTA_FONTCONFIG
    // The configuration and the font caches it names, loaded once for the
    // process; Qt's font database starts from them.
    m_thread = std::thread([] { FcInit(); });
#endif
}

FontPreload::~FontPreload()
{
    wait();
}

void FontPreload::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}
