/*
 * Looks for interface pictures in the folder that suits the display's width and then in the common
 * one, both under g_pathHome.
 */
#include "ui/IInterfaceArt.h"

#include <string_view>

#include "engine/PPath.h"
#include "render/BEngine.h"

namespace {

PPath BaseFolder()
{
    PPath folder = g_pathHome;
    folder.ToSubFolder("Art");
    folder.ToSubFolder("Interface");
    return folder;
}

} // namespace

PPath GetInterfaceArtFolder()
{
    PPath folder = BaseFolder();
    if (g_pEngine != nullptr && g_pEngine->m_nWidth == 800) {
        PPath small = folder;
        // Tried on a copy, so folder still names the common folder if this fails.
        if (small.ToSubFolder("800"))
            return small;
    }
    return folder;
}

BImage* LoadInterfaceImage(const char* name, int32_t use, int32_t format)
{
    if (g_pEngine == nullptr || name == nullptr || name[0] == '\0')
        return nullptr;
    const PPath sized = GetInterfaceArtFolder();
    if (BImage* image = g_pEngine->LoadImage(&sized, name, use, format, 0, 0))
        return image;
    // Equal paths mean the common folder was already tried, so a second load would be pointless.
    const PPath base = BaseFolder();
    if (std::string_view(sized.GetText()) == base.GetText())
        return nullptr;
    return g_pEngine->LoadImage(&base, name, use, format, 0, 0);
}
