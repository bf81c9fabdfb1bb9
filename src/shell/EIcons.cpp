/*
 * Loads the editor's two icon strips and each type's rectangle in them into shared globals, and
 * translates between type numbers and names through one constant table. Constructing an EIcons
 * fills the globals, which outlive the object; Release drops the strips but leaves the rectangles.
 * The two lookups are static and read just the table, so they work before any EIcons exists.
 */
#include "shell/EIcons.h"

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "render/BEngine.h"
#include "ui/IInterfaceArt.h"
#include "ui/ILayoutValues.h"

TPtr<BImage> g_spIconsTexture;
TPtr<BImage> g_spIconsTextureSel;
URect g_aIconRects[EICON_TYPE_CNT] = {};

namespace {

struct IconTypeRow
{
    const char* name;
    const char* key; // in EIcons.DSF's [EICONS]
};
// Indexed directly by EIconType, so the rows must stay in the enum's order.
const IconTypeRow c_aIconTypes[EICON_TYPE_CNT] = {
    { "NONE", nullptr },
    { "WAYPT", "WayPt" },
    { "NATION", "Nation" },
    { "GROUP", "Group" },
    { "GROUP1", "Group1" },
    { "GROUP2", "Group2" },
    { "NSHIP", "NShip" },
    { "NSHIP1", "NShip1" },
    { "NSHIP2", "NShip2" },
    { "MSHIP", "MShip" },
    { "SUBMARINE", "Submarine" },
    { "AIRCRAFT1", "Aircraft1" },
    { "AIRCRAFT2", "Aircraft2" },
    { "AIRSTRIP", "Airstrip" },
    { "GUN", "Gun" },
};

// The load flag of the icon strips: pictures with their own transparency.
constexpr int32_t ICON_IMAGE_USE = 4;

} // namespace

EIcons::EIcons()
{
    // The strips are globals, so a second construction lets the earlier pair go first.
    Release();
    if (g_pEngine != nullptr) {
        g_spIconsTexture = LoadInterfaceImage("EIcons", ICON_IMAGE_USE, 0);
        if (!g_spIconsTexture)
            FatalError(-1, "m_spIconsTexture == 0", __LINE__, "Sources/EIcons", __TIMESTAMP__);
        g_spIconsTextureSel = LoadInterfaceImage("EIconsSel", ICON_IMAGE_USE, 0);
        if (!g_spIconsTextureSel)
            FatalError(-1, "m_spIconsTextureSel == 0", __LINE__, "Sources/EIcons", __TIMESTAMP__);
    }
    // The rectangles are read even without a render engine. If the file does not open, they keep
    // the values they had.
    PPath layouts(g_pathHome);
    layouts.ToSubFolder("DSF");
    UFileProfile profile(layouts, "EIcons.DSF");
    if (!profile.Open())
        return;
    // Starts at 1 because type 0 has a null key. An entry that cannot be read leaves its rectangle
    // unchanged.
    for (int32_t type = 1; type < EICON_TYPE_CNT; ++type) {
        URect rect;
        if (GetLayoutRect(profile, "EICONS", c_aIconTypes[type].key, &rect, 1.0f))
            g_aIconRects[type] = rect;
    }
    profile.Close();
}

void EIcons::Release()
{
    g_spIconsTexture = nullptr;
    g_spIconsTextureSel = nullptr;
}

int32_t EIcons::TypeFromName(const UString& name)
{
    // Type names are matched without regard to letter case, as the unit
    // database files write them either way.
    if (name.IsEmpty())
        return 0;
    for (int32_t type = 0; type < EICON_TYPE_CNT; ++type)
        if (StringCompareNoCase(name.GetString(), c_aIconTypes[type].name) == 0)
            return type;
    return 0;
}

const char* EIcons::NameOfType(int32_t type)
{
    return type >= 0 && type < EICON_TYPE_CNT ? c_aIconTypes[type].name : "NONE";
}
