/*
 * Draws one chart symbol for a contact, unit, group, base, sighting report, objective or note. A
 * constructor fixes the kind and stores the subject; Place takes the position from a contact, unit
 * or group and hands it to PlaceFrom with the current centre and scale, and Draw branches on the
 * kind to gather side, type and course. Contacts and units are images from an icon table until the
 * scale reaches MAP_ICON_SCALE_ZOOM, then outlines drawn to size. RecordTrail fills a ring of past
 * positions that DrawTrail fades out. Icons are chained through m_pNextIcon.
 */
#include "charts/CKV2MapIcon.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "ai/AIObject.h"
#include "engine/PLog.h"
#include "render/BEngine.h"
#include "world/SBase.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"
#include "wwii/WWIISWorld.h"

namespace {

// A destroyed unit deeper than this has sunk out of sight.
constexpr double SUNK_DEPTH = 5.0;

const UColor WHITE(255, 255, 255, 255);
const UColor BLACK(0, 0, 0, 255);
const UColor SELECTION(220, 50, 0, 255);
const UColor OBJECTIVE_COLOR(40, 120, 160, 255);

// Outlines to scale, metres, x to starboard and y aft.
const float LARGE_HULL[] = { 0, -100, 20, -50, 20, 75, 10, 100, -10, 100, -20, 75, -20, -50 };
// Each pair of numbers is one corner. DrawSymbol passes the corner counts by hand, 9 for the 18
// numbers here, so adding a corner means changing the count there too.
const float NARROW_HULL[] = { 0, -100, 5, -80, 10, -50, 10, 60, 5, 100, -5, 100, -10, 60, -10, -50, -5, -80 };
const float DIAMOND[] = { 0, -60, 60, 0, 0, 60, -60, 0 };
const float FUSELAGE[] = { 6, -50, 8, -25, 8, 0, 0, 50, -8, 0, -8, -25, -6, -50 };
const float WINGS[] = { -50, -20, -8, -25, 8, -25, 50, -20, 50, -5, 8, 0, -8, 0, -50, -5 };
const float TAIL[] = { -15, 35, 15, 35, 15, 50, -15, 50 };
const float SQUARE[] = { -60, -60, 60, -60, 60, 60, -60, 60 };
const float BAR[] = { 5, -60, 5, 60, -5, 60, -5, -60 };

uint32_t Category(uint32_t type)
{
    return type & UNIT_CAT_MASK;
}

bool IsGroundType(uint32_t type)
{
    return (type >= 0x1000000 && type <= 0x1006000) || (type >= 0x1400000 && type <= 0x1408000)
        || type == 0x1800000 || type == 0x1801000;
}

bool IsSubmarineType(uint32_t type)
{
    return type == 0x800000 || type == 0x801000 || type == 0x802000;
}

bool IsLargeShipType(uint32_t type)
{
    // Type 0 counts as a large ship. DrawContact leaves the type at 0 while it is not known, so an
    // unidentified contact gets this symbol.
    return type == 0x400000 || type == 0 || type == 0x40C000 || type == 0x40D000 || type == 0x40E000
        || type == 0x40F000;
}

bool IsShipType(uint32_t type)
{
    // The gap from 0x40C000 to 0x40F000 is left to IsLargeShipType.
    return (type >= 0x401000 && type <= 0x40B000) || type == 0x410000;
}

double BodyDepth(SObject* body)
{
    // Turns height into depth, positive below the surface: a height of -12 gives 12.
    return -body->GetGeoPosition(false).GetHeight();
}

// The unit a group is led by: its first member, else the first member of
// its first child group.
SUnit* FirstUnitOf(SUnitGroup* group)
{
    if (group == nullptr)
        return nullptr;
    if (group->GetFirstMember() != nullptr)
        return group->GetFirstMember();
    // Looks one level down only and can return null, so the caller has to test the result.
    return group->GetFirstChild() != nullptr ? group->GetFirstChild()->GetFirstMember() : nullptr;
}

float WorldTime()
{
    return g_pWorld != nullptr ? g_pWorld->GetTime() : 0.0f;
}

} // namespace

CKV2MapIcon::CKV2MapIcon(EKind kind, int32_t width, int32_t height, int32_t id, double lon, double lat)
    : CMapOverlay(width, height, 0, lon, lat)
    , m_eKind(kind)
{
    SetId(id);
}

CKV2MapIcon::CKV2MapIcon(SContact* contact, int32_t id, double lon, double lat)
    : CKV2MapIcon(ICON_CONTACT, 26, 26, id, lon, lat)
{
    m_pContact = contact;
    // The unit is kept beside the contact, so it can still be read from the icon when the contact
    // itself is being dropped.
    m_pUnit = contact != nullptr ? contact->GetUnit() : nullptr;
    SetOffset(-12, -12);
}

CKV2MapIcon::CKV2MapIcon(SUnit* unit, int32_t id, double lon, double lat)
    : CKV2MapIcon(ICON_UNIT, 26, 26, id, lon, lat)
{
    m_pUnit = unit;
    SetOffset(-12, -12);
}

CKV2MapIcon::CKV2MapIcon(SUnitGroup* group, int32_t id, double lon, double lat)
    : CKV2MapIcon(ICON_GROUP, 26, 26, id, lon, lat)
{
    m_pGroup = group;
    SetOffset(-12, -12);
}

CKV2MapIcon::CKV2MapIcon(SBase* base, bool nameLeft, int32_t id, double lon, double lat)
    : CKV2MapIcon(ICON_BASE, 20, 12, id, lon, lat)
{
    m_pBase = base;
    m_bNameLeft = nameLeft ? 1 : 0;
    SetOffset(-10, -6);
}

CKV2MapIcon::CKV2MapIcon(const SSightingReport* report, int32_t id, double lon, double lat, bool owned)
    : CKV2MapIcon(ICON_REPORT, 26, 26, id, lon, lat)
{
    m_pReport = report;
    // Passing owned as true hands the report over, and the destructor deletes it. Otherwise the
    // caller must keep the report alive as long as the icon.
    m_bOwnsReport = owned ? 1 : 0;
    SetOffset(-12, -12);
}

CKV2MapIcon::CKV2MapIcon(const WWIISObjective* objective, int32_t number, int32_t id, double lon, double lat)
    : CKV2MapIcon(ICON_OBJECTIVE, 20, 21, id, lon, lat)
{
    m_pObjective = objective;
    m_nNumber = number;
    SetOffset(-12, -12);
}

CKV2MapIcon::CKV2MapIcon(const char* note, int32_t id, double lon, double lat)
    : CKV2MapIcon(ICON_NOTE, 20, 21, id, lon, lat)
{
    if (note == nullptr)
        FatalError(-1, "(!(pNote))", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    // The text is copied with its terminator, so the caller's buffer may go; CCharts::PostNote
    // passes one from its stack. The nothrow form gives null on failure, which the next test
    // needs.
    const size_t len = std::strlen(note);
    m_pNote = new (std::nothrow) char[len + 1];
    if (m_pNote == nullptr)
        FatalError(-1, "(!(m_pNote))", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    std::memcpy(m_pNote, note, len + 1);
    m_nNumber = MAP_ICON_NOTE;
    SetOffset(-12, -12);
}

CKV2MapIcon::~CKV2MapIcon()
{
    delete[] m_pNote;
    if (m_bOwnsReport)
        delete m_pReport;
}

void CKV2MapIcon::SetContact(SContact* contact)
{
    // A null contact clears only the contact. The unit stays, and Place and RecordTrail then work
    // from it.
    m_pContact = contact;
    if (contact != nullptr)
        m_pUnit = contact->GetUnit();
}

void CKV2MapIcon::Place()
{
    // With limited visibility a contact is placed where it is believed to be; without it, where
    // its unit really is. A group moves only while its position is known, and an icon with none of
    // these sources keeps its stored position.
    if (m_pContact != nullptr && c_bLimitedVisibility) {
        const SGeoPosition& p = m_pContact->GetPosition();
        m_dLongitude = p.GetLongitude();
        m_dLatitude = p.GetLatitude();
    } else if (m_pUnit != nullptr && m_pUnit->GetPhysicsObject() != nullptr) {
        const SGeoPosition& p = m_pUnit->GetPhysicsObject()->GetGeoPosition(false);
        m_dLongitude = p.GetLongitude();
        m_dLatitude = p.GetLatitude();
    } else if (m_pGroup != nullptr && m_bPositionKnown) {
        const SGeoPosition& p = m_pGroup->GetPosition();
        m_dLongitude = p.GetLongitude();
        m_dLatitude = p.GetLatitude();
    }
    PlaceFrom(c_fCentreLon, c_fCentreLat, c_fK);
}

void CKV2MapIcon::Append(CKV2MapIcon* icon)
{
    // Walks to the end of the chain, so the new icon comes last. Its own link is cleared, which
    // means it must not bring a tail of further icons along.
    CKV2MapIcon* last = this;
    while (last->m_pNextIcon != nullptr)
        last = last->m_pNextIcon;
    last->m_pNextIcon = icon;
    icon->m_pNextIcon = nullptr;
}

void CKV2MapIcon::Unlink(CKV2MapIcon* icon)
{
    // Compares the next link of each icon, so the icon it is called on cannot be unlinked itself.
    // The icon is not deleted, and one that is not in the chain changes nothing.
    for (CKV2MapIcon* p = this; p != nullptr; p = p->m_pNextIcon) {
        if (p->m_pNextIcon == icon) {
            p->m_pNextIcon = icon->m_pNextIcon;
            icon->m_pNextIcon = nullptr;
            return;
        }
    }
}

bool CKV2MapIcon::IsDrawable() const
{
    // Exactly 0.5 is not enough. Icons without a contact are always drawable.
    return m_pContact == nullptr || m_pContact->m_fPositionConfidence > 0.5f;
}

bool CKV2MapIcon::HasTrack() const
{
    // Fewer than three points enclose no area.
    return m_pContact != nullptr && m_pContact->m_nAreaCnt > 2;
}

// ---- image choice -------------------------------------------------------

int32_t CKV2MapIcon::SideOffset(int32_t alignment)
{
    // The side images follow in the order 1, 2, 0, unknown, which is not the order of the
    // alignment numbers. Alignment 0 adds 2 to the first image, and the -1 used for an unknown
    // side adds 3.
    switch (alignment) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 0:
        return 2;
    default:
        return 3;
    }
}

int32_t CKV2MapIcon::UnitImage(uint32_t type)
{
    if (IsLargeShipType(type))
        return MAP_ICON_LARGE_SHIP;
    if (IsShipType(type))
        return MAP_ICON_SHIP;
    if (IsSubmarineType(type))
        return MAP_ICON_SUBMARINE;
    if (type >= 0xC00000 && type <= 0xC06000)
        return MAP_ICON_AIRCRAFT;
    if (type == UNIT_TYPE_TORPEDO)
        return MAP_ICON_TORPEDO;
    if (IsGroundType(type))
        return MAP_ICON_GROUND;
    return MAP_ICON_OTHER_UNIT;
}

int32_t CKV2MapIcon::GroupImage(int32_t kind, bool classKnown, bool ledByEmplacement, bool escort, bool subs)
{
    if (kind >= 8 && kind <= 12)
        return MAP_ICON_GROUND;
    if (kind == 6 || kind == 7)
        return MAP_ICON_AIR_GROUP;
    // Without classKnown a pack looks like any ship group, so the symbol does not tell what has
    // not been found out. The same holds for kinds 0 to 4, where submarines are tested before
    // escorts and an emplacement as leader before both.
    if (kind == 5)
        return classKnown ? MAP_ICON_WOLF_PACK : MAP_ICON_SHIP_GROUP;
    if (kind >= 0 && kind <= 4) {
        if (ledByEmplacement)
            return MAP_ICON_GROUND;
        if (classKnown && subs)
            return MAP_ICON_WOLF_PACK;
        if (classKnown && escort)
            return MAP_ICON_ESCORT_GROUP;
        return MAP_ICON_SHIP_GROUP;
    }
    return MAP_ICON_OTHER_GROUP;
}

UColor CKV2MapIcon::ScaleColor(int32_t alignment, uint32_t type)
{
    switch (alignment) {
    case 0:
        return UColor(0, 189, 120, 255);
    case 1:
        // Side 1 is red, except for these types, which get the same dark grey as an unknown side;
        // type 0 is among them.
        if (type == 0 || type == 0x40C000 || type == 0x40E000 || type == 0x40F000)
            return UColor(32, 32, 32, 255);
        return UColor(200, 0, 0, 255);
    case 2:
        return UColor(0, 0, 200, 255);
    default:
        return UColor(32, 32, 32, 255);
    }
}

float CKV2MapIcon::ScreenHeading(float heading, float latFactor)
{
    // The north part is stretched by 1 / latFactor to match the map, so latFactor must not be 0.
    // With a factor of 0.5 a heading of 45 degrees becomes about 26.6 on the screen, while 0 and
    // 90 stay as they are.
    return std::atan2(std::sin(heading), std::cos(heading) / latFactor);
}

// ---- drawing ---------------------------------------------------------------

void CKV2MapIcon::DrawIconImage(int32_t image, UColor color, const UPoint& offset)
{
    // A table the data could not give leaves the icons undrawn (logged once
    // when it was read); so does an image the sheet does not have.
    if (c_aIconTable == nullptr || g_pEngine == nullptr)
        return;
    if (image < 0 || image >= c_nIconCnt) {
        static int32_t s_nLoggedImage = -1;
        // Remembers the last bad number, so an icon drawn again and again does not fill the log
        // with the same line.
        if (s_nLoggedImage != image) {
            LogPrintf("Map icons: no image %d in a table of %d\n", image, c_nIconCnt);
            s_nLoggedImage = image;
        }
        return;
    }
    const SMapIconRecord& rec = c_aIconTable[image];
    URect r;
    r.Set(0, 0, rec.width, rec.height);
    // The registration values of the record shift the image relative to the icon's screen point.
    // Its size comes from the record alone, so it does not grow with the zoom.
    const int32_t dx = m_nScreenX + rec.regX + offset.x;
    const int32_t dy = m_nScreenY + rec.regY + offset.y;
    r.Set(dx, dy, dx + rec.width, dy + rec.height);
    g_pEngine->DrawTexturedRect(
        &r, &color, c_spTexture.Get(), rec.left, rec.top, rec.right, rec.bottom, false);
}

void CKV2MapIcon::DrawLabel(int32_t line, const char* format, ...)
{
    if (g_pEngine == nullptr || format == nullptr)
        return;
    char text[128];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 127 characters. The formatting has to come first, as the width of the
    // finished text is needed for a label on the left.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    const int32_t height = g_pEngine->GetFontHeight(c_nLabelFont);
    const int32_t y = m_rBounds.top + line * height;
    int32_t x = m_rBounds.right + 2;
    // The text ends 2 pixels before the icon: with the left edge at 100 and a width of 40 it
    // starts at 58.
    if (m_bNameLeft)
        x = m_rBounds.left - 2 - g_pEngine->GetTextWidth(text, c_nLabelFont);
    g_pEngine->DrawTextAt(text, x, y, c_cLabelColor, c_nLabelFont, 0);
}

void CKV2MapIcon::DrawSelectionBox()
{
    if (g_pEngine == nullptr)
        return;
    const int32_t l = m_rBounds.left + 2, t = m_rBounds.top + 2;
    const int32_t r = m_rBounds.left + 23, b = m_rBounds.top + 23;
    g_pEngine->SetTexture(nullptr, 0);
    g_pEngine->BeginLineStrip();
    g_pEngine->SetColor(&SELECTION);
    g_pEngine->AddVertex(l, t, 0.0f, 0.0f);
    g_pEngine->AddVertex(r, t, 0.0f, 0.0f);
    g_pEngine->AddVertex(r, b, 0.0f, 0.0f);
    g_pEngine->AddVertex(l, b, 0.0f, 0.0f);
    // A line strip does not close itself, so the first corner is repeated.
    g_pEngine->AddVertex(l, t, 0.0f, 0.0f);
    g_pEngine->EndPrimitive();
}

void CKV2MapIcon::DrawOutline(const float* points, int32_t count, float heading, UColor color)
{
    // Gives pixels per metre: at c_fK = 12000 it is 0.1, and the 200 metre hull becomes 20 pixels
    // long.
    const float scale = c_fK / 120000.0f;
    const float s = std::sin(heading), c = std::cos(heading);
    g_pEngine->BeginTriangleFan();
    g_pEngine->SetColor(&color);
    for (int32_t i = 0; i < count; ++i) {
        const float x = points[2 * i] * scale, y = points[2 * i + 1] * scale;
        // Turned clockwise on the screen by the heading (y grows down).
        const float rx = x * c - y * s;
        // With a heading of 90 degrees the bow at 0, -100 turns to 100, 0 and points right.
        const float ry = x * s + y * c;
        g_pEngine->AddVertex(RVector3((float)m_nScreenX + rx, (float)m_nScreenY + ry, 0.0f), 0.0f, 0.0f);
    }
    g_pEngine->EndPrimitive();
}

void CKV2MapIcon::DrawWake(float screenHeading)
{
    // The line runs 12 pixels from the icon against the heading: straight down for heading 0, to
    // the left for 90 degrees. The engine is not tested here, so callers must have done it.
    const int32_t x = m_nScreenX - (int32_t)(12.0f * std::sin(screenHeading));
    const int32_t y = m_nScreenY + (int32_t)(12.0f * std::cos(screenHeading));
    g_pEngine->SetTexture(nullptr, 0);
    g_pEngine->BeginLineStrip();
    g_pEngine->SetColor(&BLACK);
    g_pEngine->AddVertex(m_nScreenX, m_nScreenY, 0.0f, 0.0f);
    g_pEngine->AddVertex(x, y, 0.0f, 0.0f);
    g_pEngine->EndPrimitive();
}

void CKV2MapIcon::DrawSymbol(int32_t alignment, uint32_t type, float heading)
{
    if (g_pEngine == nullptr)
        return;
    // MAP_ICON_NO_HEADING is compared exactly, so it has to be passed on unchanged and must be
    // tested before any conversion.
    const bool known = heading != MAP_ICON_NO_HEADING;
    const float screenHeading = known ? ScreenHeading(heading, m_fLatFactor) : 0.0f;
    if (c_fK >= MAP_ICON_SCALE_ZOOM) {
        const UColor color = ScaleColor(alignment, type);
        if (known)
            DrawTrail();
        g_pEngine->SetTexture(nullptr, 0);
        const bool ship = IsLargeShipType(type) || IsShipType(type);
        // A hull would show a direction nobody knows, so ships and submarines without a heading
        // become a diamond. The other types are drawn at heading 0, and a type that fits no branch
        // draws no outline.
        if ((ship || IsSubmarineType(type)) && !known)
            DrawOutline(DIAMOND, 4, 0.0f, color);
        else if (ship)
            DrawOutline(LARGE_HULL, 7, screenHeading, color);
        else if (IsSubmarineType(type))
            DrawOutline(NARROW_HULL, 9, screenHeading, color);
        else if (type >= 0xC00000 && type <= 0xC06000) {
            DrawOutline(FUSELAGE, 7, screenHeading, color);
            DrawOutline(WINGS, 8, screenHeading, color);
            DrawOutline(TAIL, 4, screenHeading, color);
        } else if (IsGroundType(type))
            DrawOutline(SQUARE, 4, screenHeading, color);
        else if (type == UNIT_TYPE_TORPEDO)
            DrawOutline(BAR, 4, screenHeading, color);
        return;
    }
    DrawIconImage(UnitImage(type) + SideOffset(alignment), WHITE, UPoint { 0, 0 });
    if (known && !IsGroundType(type))
        DrawWake(screenHeading);
}

void CKV2MapIcon::DrawGroupSymbol(int32_t alignment, int32_t kind, float course)
{
    if (g_pEngine == nullptr || m_pGroup == nullptr)
        return;
    SUnit* first = FirstUnitOf(m_pGroup);
    // A group without a first unit gives type 0.
    const uint32_t firstType = first != nullptr ? first->GetType() : 0;
    AIObject* commander = m_pGroup->GetCommander();
    const uint32_t ai = commander != nullptr ? commander->GetClassCode() : 0;
    const bool escort = (ai >= 26 && ai <= 30) || ai == 35;
    const int32_t image = GroupImage(kind, m_bClassKnown != 0, Category(firstType) == UNIT_CAT_EMPLACEMENT,
        escort, Category(firstType) == UNIT_CAT_SUBMARINE);
    DrawIconImage(image + SideOffset(alignment), WHITE, UPoint { 0, 0 });
    // This test works because image does not yet include the side offset.
    if (course != MAP_ICON_NO_HEADING && image != MAP_ICON_GROUND)
        DrawWake(course);
}

void CKV2MapIcon::DrawReport(int32_t alignment, int32_t kind)
{
    if (g_pEngine == nullptr)
        return;
    // All the flags are false, so a report shows only the general kind of group and never a wolf
    // pack or an escort.
    const int32_t image = GroupImage(kind, false, false, false, false);
    DrawIconImage(image + SideOffset(alignment), WHITE, UPoint { 0, 0 });
}

void CKV2MapIcon::DrawBase(int32_t alignment)
{
    // Bases have three images and none for an unknown side, so SideOffset does not fit here; every
    // side but 1 and 2 takes the third.
    const int32_t image = alignment == 1 ? MAP_ICON_BASE
        : alignment == 2                 ? MAP_ICON_BASE + 1
                                         : MAP_ICON_BASE + 2;
    DrawIconImage(image, WHITE, UPoint { 0, 0 });
    if (m_pBase != nullptr)
        DrawLabel(0, "%s", m_pBase->GetName());
}

void CKV2MapIcon::DrawObjective()
{
    DrawIconImage(MAP_ICON_OBJECTIVE, OBJECTIVE_COLOR, UPoint { 0, 0 });
    DrawLabel(0, "%d", m_nNumber);
}

void CKV2MapIcon::DrawTrail()
{
    if (m_nTrailCnt < 2 || g_pEngine == nullptr)
        return;
    if (m_pContact != nullptr) {
        const SGeoPosition& p = m_pContact->GetPosition();
        const STrailPoint& newest = m_aTrail[m_nTrailNewest];
        // When the contact lies more than 0.001 degrees from the newest point, the trail no longer
        // leads to it and is dropped.
        if (std::fabs(p.GetLongitude() - newest.longitude) > 0.001
            || std::fabs(p.GetLatitude() - newest.latitude) > 0.001) {
            m_nTrailCnt = 0;
            // StoreTrail adds one before it writes, so -1 makes it start again at slot 0.
            m_nTrailNewest = -1;
            return;
        }
    }
    g_pEngine->SetTexture(nullptr, 0);
    g_pEngine->SetAlphaBlendEnable(true);
    g_pEngine->SetBlendMode(BEngine::SRC_ALPHA, BEngine::INVERSE_SRC_ALPHA);
    g_pEngine->BeginLineStrip();
    float alpha = 1.0f;
    // The line starts solid at the icon and fades to nothing at the oldest point: with 4 points
    // alpha runs 1, 0.75, 0.5, 0.25, 0. Rounding could take the last one below 0, hence the clamp.
    const float step = 1.0f / (float)m_nTrailCnt;
    UColor c(1.0f, 1.0f, 1.0f, alpha);
    g_pEngine->SetColor(&c);
    g_pEngine->AddVertex(m_nScreenX, m_nScreenY, 0.0f, 0.0f);
    int32_t n = m_nTrailNewest;
    for (int32_t i = 0; i < m_nTrailCnt; ++i) {
        alpha -= step;
        c = UColor(1.0f, 1.0f, 1.0f, alpha > 0.0f ? alpha : 0.0f);
        g_pEngine->SetColor(&c);
        STrailPoint& e = m_aTrail[n];
        UPoint s;
        // The screen point is worked out again at each draw, because the view may have changed
        // since StoreTrail.
        GeoToScreen(e.longitude, e.latitude, s);
        e.x = s.x;
        e.y = s.y;
        g_pEngine->AddVertex(s.x, s.y, 0.0f, 0.0f);
        // Steps back through the ring, from slot 0 to the last one.
        n = n == 0 ? MAP_ICON_TRAIL_LEN - 1 : n - 1;
    }
    g_pEngine->EndPrimitive();
}

void CKV2MapIcon::DrawTrack()
{
    // The area shows how uncertain the position is, so it is left out once the confidence reaches
    // 0.98. It also takes at least three points.
    if (m_pContact == nullptr || g_pEngine == nullptr || m_pContact->m_nAreaCnt <= 2
        || m_pContact->m_fPositionConfidence >= 0.98f)
        return;
    const SGeoPosition* points = nullptr;
    int count = 0;
    m_pContact->GetArea(&points, &count);
    if (points == nullptr || count <= 2)
        return;
    // Points after the sixteenth are left out.
    if (count > 16)
        count = 16;
    const UColor c(255, 255, 255, 20);
    g_pEngine->SetTexture(nullptr, 0);
    g_pEngine->SetAlphaBlendEnable(true);
    g_pEngine->SetBlendMode(BEngine::SRC_ALPHA, BEngine::INVERSE_SRC_ALPHA);
    g_pEngine->BeginTriangleFan();
    g_pEngine->SetColor(&c);
    for (int i = 0; i < count; ++i) {
        UPoint s;
        GeoToScreen(points[i].GetLongitude(), points[i].GetLatitude(), s);
        g_pEngine->AddVertex(s.x, s.y, 0.0f, 0.0f);
    }
    g_pEngine->EndPrimitive();
}

void CKV2MapIcon::DrawContact()
{
    float heading = MAP_ICON_NO_HEADING;
    int32_t alignment = -1;
    uint32_t type = 0;
    const uint32_t know = m_pContact->m_uFlags;
    if (know & CONTACT_COURSE)
        heading = m_pContact->m_fCourse;
    if (know & CONTACT_ALIGNMENT_KNOWN)
        m_pContact->GetAlignment(&alignment);
    if (know & CONTACT_TYPE_KNOWN)
        m_pContact->GetType(&type);
    // Drawn first, so the area lies under the symbol. It does not wait for IsDrawable and can
    // appear for a contact too vague to have a symbol.
    DrawTrack();
    SUnit* unit = m_pContact->GetUnit();
    SObject* body = unit != nullptr ? unit->GetPhysicsObject() : nullptr;
    if (IsDrawable() && body != nullptr) {
        // This looks at the unit's real state: destroyed and 12 metres down counts as sunk,
        // destroyed at 3 metres does not. With c_bTargetData set, the sunk unit is still drawn.
        const bool sunk = unit->IsDestroyed() && BodyDepth(body) > SUNK_DEPTH;
        if (!sunk || c_bTargetData)
            DrawSymbol(alignment, type, heading);
        // The mark follows what is known of the contact, not the unit's real state.
        if ((know & CONTACT_DESTROYED) && !c_bTargetData)
            DrawIconImage(MAP_ICON_DESTROYED, WHITE, UPoint { 0, 0 });
        if (IsMarked())
            DrawSelectionBox();
    }
    // Stands outside the block above, so the selection also ends when nothing was drawn.
    if (IsMarked() && (know & CONTACT_DESTROYED))
        SetMarked(false);
}

void CKV2MapIcon::DrawUnit()
{
    SObject* body = m_pUnit->GetPhysicsObject();
    if (body != nullptr && !(m_pUnit->IsDestroyed() && BodyDepth(body) > SUNK_DEPTH)) {
        // Refreshes the stored position only; the symbol is drawn at the present m_nScreenX and
        // m_nScreenY.
        const SGeoPosition& p = body->GetGeoPosition(false);
        m_dLongitude = p.GetLongitude();
        m_dLatitude = p.GetLatitude();
        DrawSymbol(m_pUnit->GetAlignment(), m_pUnit->GetType(), body->GetHeading(false));
        if (m_pUnit->IsDestroyed())
            DrawIconImage(MAP_ICON_DESTROYED, WHITE, UPoint { 0, 0 });
    }
    if (IsMarked() && m_pUnit->GetIntegrity() <= 0.0f)
        SetMarked(false);
}

void CKV2MapIcon::Draw(const URect& clip)
{
    (void)clip;
    switch (m_eKind) {
    case ICON_CONTACT:
        if (m_pContact != nullptr)
            DrawContact();
        break;
    case ICON_UNIT:
        if (m_pUnit != nullptr)
            DrawUnit();
        break;
    case ICON_GROUP:
        if (m_pGroup != nullptr) {
            if (m_bPositionKnown) {
                const SGeoPosition& p = m_pGroup->GetPosition();
                m_dLongitude = p.GetLongitude();
                m_dLatitude = p.GetLatitude();
            }
            SUnitGroup* top = m_pGroup->GetTopGroup();
            // The course is that of the topmost group, so a child group shows the heading of the
            // whole formation.
            DrawGroupSymbol(m_bSideKnown ? m_pGroup->GetAlignment() : -1, m_pGroup->m_nCategory,
                top != nullptr ? top->GetCourse() : MAP_ICON_NO_HEADING);
        }
        break;
    case ICON_BASE:
        if (m_pBase != nullptr) {
            m_dLongitude = m_pBase->m_geoPos.GetLongitude();
            m_dLatitude = m_pBase->m_geoPos.GetLatitude();
            DrawBase((int32_t)m_pBase->m_nAlignment);
        }
        break;
    case ICON_REPORT:
        if (m_pReport != nullptr) {
            m_dLongitude = m_pReport->longitude;
            m_dLatitude = m_pReport->latitude;
            SUnitGroup* g = m_pReport->group;
            // A report without a group uses side -1 and kind 0, which gives the ship group image
            // of the unknown side.
            DrawReport(g != nullptr ? g->GetAlignment() : -1, g != nullptr ? g->m_nCategory : 0);
        }
        break;
    case ICON_OBJECTIVE:
        if (m_pObjective != nullptr) {
            m_dLongitude = m_pObjective->GetLongitude();
            m_dLatitude = m_pObjective->GetLatitude();
            DrawObjective();
        }
        break;
    case ICON_NOTE:
        DrawIconImage(MAP_ICON_NOTE, WHITE, UPoint { 0, 0 });
        // The note goes in as an argument, so a percent sign in it is not read as a format.
        DrawLabel(0, "%s", m_pNote);
        break;
    }
}

// ---- trails ---------------------------------------------------------------

void CKV2MapIcon::StoreTrail(const SGeoPosition& position)
{
    // Moves to the next slot and returns to 0 after the last one, writing over the oldest point.
    m_nTrailNewest = m_nTrailNewest >= MAP_ICON_TRAIL_LEN - 1 ? 0 : m_nTrailNewest + 1;
    STrailPoint& e = m_aTrail[m_nTrailNewest];
    e.longitude = position.GetLongitude();
    e.latitude = position.GetLatitude();
    UPoint s;
    GeoToScreen(e.longitude, e.latitude, s);
    e.x = s.x;
    e.y = s.y;
}

void CKV2MapIcon::RecordTrail()
{
    const float now = WorldTime();
    if (now < m_fNextTrailTime)
        return;
    float speed = 0.0f;
    if (m_pContact == nullptr) {
        if (m_pUnit == nullptr || m_pUnit->GetPhysicsObject() == nullptr)
            return;
        // Other kinds of unit leave no trail. These early returns do not set the next time, so the
        // test is made again at the next call.
        const uint32_t cat = m_pUnit->GetCategory();
        if (cat != UNIT_CAT_SHIP && cat != UNIT_CAT_SUBMARINE && cat != UNIT_CAT_ORDNANCE)
            return;
        SObject* body = m_pUnit->GetPhysicsObject();
        StoreTrail(body->GetGeoPosition(false));
        speed = body->GetSpeed() * 1.8f;
    } else {
        const uint32_t need
            = CONTACT_RANGE | CONTACT_BEARING | CONTACT_HEIGHT | CONTACT_TYPE_KNOWN | CONTACT_SPEED;
        uint32_t category = 0;
        m_pContact->GetCategory(&category);
        // All five facts must be known at once. Losing one of them, or turning out to be neither
        // ship nor submarine, throws the whole trail away.
        if ((m_pContact->m_uFlags & need) != need
            || (category != UNIT_CAT_SHIP && category != UNIT_CAT_SUBMARINE)) {
            m_nTrailCnt = 0;
            m_nTrailNewest = 0;
            return;
        }
        StoreTrail(m_pContact->GetPosition());
        speed = m_pContact->m_fSpeed * 1.8f;
    }
    // Faster units are sampled more often: a value of 3 gives 15, 9 gives 10 and 20 gives 5. At 0
    // the last interval stays in force.
    if (speed > 0.0f)
        m_fTrailInterval = speed <= 5.0f ? 15.0f : speed <= 15.0f ? 10.0f : 5.0f;
    m_fNextTrailTime = now + m_fTrailInterval;
    // The count follows the highest slot reached and does not fall when the ring starts over, so
    // it ends at MAP_ICON_TRAIL_LEN - 1. With slot 4 the newest before that, it is 4 and DrawTrail
    // visits slots 4 to 1.
    if (m_nTrailNewest > m_nTrailCnt)
        m_nTrailCnt = m_nTrailNewest;
}
