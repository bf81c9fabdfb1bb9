#pragma once

#include <cstdint>

#include "engine/TPtrMgr.h"
#include "engine/URect.h"
#include "engine/UString.h"
#include "render/BImage.h"

// The editor's icon types: the kinds of scenario objects, by number and name.
enum EIconType : int32_t {
    EICON_NONE,
    EICON_WAYPT,
    EICON_NATION,
    EICON_GROUP,
    EICON_GROUP1,
    EICON_GROUP2,
    EICON_NSHIP,
    EICON_NSHIP1,
    EICON_NSHIP2,
    EICON_MSHIP,
    EICON_SUBMARINE,
    EICON_AIRCRAFT1,
    EICON_AIRCRAFT2,
    EICON_AIRSTRIP,
    EICON_GUN,
    EICON_TYPE_CNT
};

// The icons of the types, shared: the strip of icons, the strip of selected
// icons and each type's rectangle in them (type 0 has none).
extern TPtr<BImage> g_spIconsTexture;
extern TPtr<BImage> g_spIconsTextureSel;
extern URect g_aIconRects[EICON_TYPE_CNT];

// Loads the two icon strips and the types' rectangles (DSF/EIcons.DSF).
class EIcons
{
public:
    EIcons();
    // The type of a name (letter case as the string switch says); 0 when
    // none matches or the name is empty.
    static int32_t TypeFromName(const UString& name);
    // "NONE" outside the table.
    static const char* NameOfType(int32_t type);
    // Lets the two strips go (the render engine is about to end).
    static void Release();
};
