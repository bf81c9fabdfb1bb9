#pragma once

#include <cstdint>

#include "charts/CMapOverlay.h"
#include "charts/SSightingReport.h"
#include "engine/TPtrMgr.h"
#include "engine/UColor.h"
#include "render/BImage.h"

class SBase;
class SGeoPosition;
class SContact;
class SUnit;
class SUnitGroup;
struct WWIISObjective;

// Images of the icon sheet the map uses by number ("+ side": one of four in a
// row: allied, axis, neutral, unknown).
enum : int32_t {
    MAP_ICON_LARGE_SHIP = 69,
    MAP_ICON_OTHER_UNIT = 72,
    MAP_ICON_SHIP = 73,
    MAP_ICON_SUBMARINE = 77,
    MAP_ICON_AIRCRAFT = 81,
    MAP_ICON_TORPEDO = 85,
    MAP_ICON_GROUND = 89,
    MAP_ICON_BASE = 93,
    MAP_ICON_OBJECTIVE = 96,
    MAP_ICON_SHIP_GROUP = 97,
    MAP_ICON_OTHER_GROUP = 100,
    MAP_ICON_ESCORT_GROUP = 101,
    MAP_ICON_WOLF_PACK = 105,
    MAP_ICON_AIR_GROUP = 109,
    MAP_ICON_DESTROYED = 113,
    MAP_ICON_NOTE = 114,
    // The sheet holds at least this many images.
    MAP_ICON_SHEET_SIZE = 115,
};

// A course or heading that is not known.
constexpr float MAP_ICON_NO_HEADING = 9999.0f;
// From this many pixels per degree the units are drawn to scale.
constexpr float MAP_ICON_SCALE_ZOOM = 3840.0f;
// Samples of a trail.
constexpr int32_t MAP_ICON_TRAIL_LEN = 12;

// One record of the icon table: the image's texture rectangle (0..1), its
// size in pixels and the point of the image that sits on the position.
struct SMapIconRecord
{
    float left = 0.0f;
    float top = 0.0f;
    float right = 1.0f;
    float bottom = 1.0f;
    int32_t width = 0;
    int32_t height = 0;
    int32_t regX = 0;
    int32_t regY = 0;
};

// One thing shown on the sea chart at its position: a contact, a unit, a
// group, a land base, a sighting report, a navigation objective or a map
// note, drawn from the icon sheet, or to scale at close zoom, with its label,
// trail and area of uncertainty.
class CKV2MapIcon : public CMapOverlay
{
public:
    enum EKind : int32_t {
        ICON_CONTACT = 0,
        ICON_UNIT = 1,
        ICON_GROUP = 2,
        ICON_BASE = 3,
        ICON_REPORT = 4,
        ICON_OBJECTIVE = 5,
        ICON_NOTE = 6,
    };

    CKV2MapIcon(SContact* contact, int32_t id, double lon, double lat);
    CKV2MapIcon(SUnit* unit, int32_t id, double lon, double lat);
    CKV2MapIcon(SUnitGroup* group, int32_t id, double lon, double lat);
    // nameLeft: the base's label goes left of the icon.
    CKV2MapIcon(SBase* base, bool nameLeft, int32_t id, double lon, double lat);
    // owned: the icon keeps (and deletes) the report record.
    CKV2MapIcon(const SSightingReport* report, int32_t id, double lon, double lat, bool owned = false);
    CKV2MapIcon(const WWIISObjective* objective, int32_t number, int32_t id, double lon, double lat);
    CKV2MapIcon(const char* note, int32_t id, double lon, double lat);
    ~CKV2MapIcon() override;

    void Draw(const URect& clip) override;
    void Place() override;

    // The chain of one kind of icon, this icon its head.
    void Append(CKV2MapIcon* icon);
    void Unlink(CKV2MapIcon* icon);

    void RecordTrail();
    bool IsDrawable() const;
    bool HasTrack() const;

    // The icon table of the sheet from <home>/DSF/<file>: once, while the
    // sheet is held. A file without a Count or a sheet leaves no table (one
    // log line), and then no icon draws an image.
    static void LoadIconTable(const char* file);
    static void FreeIconTable();
    static void SetLabelFont(const char* name);
    static int32_t GetIconCount() { return c_nIconCnt; }
    static const SMapIconRecord* GetIconRecord(int32_t n);
    // The realism switches the icons follow (the sim's LimitedVisibility
    // and TargetData bits); the map sets them.
    static void SetRealism(bool limitedVisibility, bool targetData);
    // Back to program start: no table, no font, the default switches.
    static void ResetStatics();

    // The image the unit icons of a type code show (side not added).
    static int32_t UnitImage(uint32_t type);
    // The image of a group of a kind (side not added); ledByEmplacement,
    // escort and subs as the group's first unit and commander make them.
    static int32_t GroupImage(int32_t kind, bool classKnown, bool ledByEmplacement, bool escort, bool subs);
    static int32_t SideOffset(int32_t alignment);
    // The to-scale colour of a unit of a side and type code.
    static UColor ScaleColor(int32_t alignment, uint32_t type);
    // The screen angle of a true heading at a latitude factor.
    static float ScreenHeading(float heading, float latFactor);

    // The drawing steps.
    void DrawIconImage(int32_t image, UColor color, const UPoint& offset);
    void DrawLabel(int32_t line, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void DrawSelectionBox();
    void DrawSymbol(int32_t alignment, uint32_t type, float heading);
    void DrawGroupSymbol(int32_t alignment, int32_t kind, float course);
    void DrawBase(int32_t alignment);
    void DrawReport(int32_t alignment, int32_t kind);
    void DrawObjective();
    void DrawTrail();
    void DrawTrack();

    EKind GetKind() const { return m_eKind; }
    SContact* GetContact() const { return m_pContact; }
    SUnit* GetUnit() const { return m_pUnit; }
    SUnitGroup* GetGroup() const { return m_pGroup; }
    SBase* GetBase() const { return m_pBase; }
    const SSightingReport* GetReport() const { return m_pReport; }
    const WWIISObjective* GetObjective() const { return m_pObjective; }
    const char* GetNote() const { return m_pNote; }
    CKV2MapIcon* GetNextIcon() const { return m_pNextIcon; }
    // Binds a contact icon to another contact of the same unit.
    void SetContact(SContact* contact);

    struct STrailPoint
    {
        double longitude = 0.0;
        double latitude = 0.0;
        int32_t x = 0;
        int32_t y = 0;
    };

    EKind m_eKind;
    SContact* m_pContact = nullptr;
    SUnit* m_pUnit = nullptr;
    SUnitGroup* m_pGroup = nullptr;
    SBase* m_pBase = nullptr;
    const SSightingReport* m_pReport = nullptr;
    const WWIISObjective* m_pObjective = nullptr;
    char* m_pNote = nullptr;
    uint8_t m_bClassKnown = 0;
    uint8_t m_bSideKnown = 0;
    uint8_t m_bPositionKnown = 0;
    uint8_t m_bPositionTracked = 0;
    int32_t m_nNumber = 0;
    CKV2MapIcon* m_pNextIcon = nullptr;
    uint8_t m_bNameLeft = 0;
    uint8_t m_bOwnsReport = 0;
    STrailPoint m_aTrail[MAP_ICON_TRAIL_LEN];
    int32_t m_nTrailCnt = 0;
    int32_t m_nTrailNewest = 0;
    float m_fNextTrailTime = 0.0f;
    float m_fTrailInterval = 10.0f;

    static SMapIconRecord* c_aIconTable;
    static int32_t c_nIconCnt;
    static TPtr<BImage> c_spTexture;
    static int32_t c_nLabelFont;
    static UColor c_cLabelColor;
    static bool c_bLimitedVisibility;
    static bool c_bTargetData;

private:
    CKV2MapIcon(EKind kind, int32_t width, int32_t height, int32_t id, double lon, double lat);
    void DrawContact();
    void DrawUnit();
    void DrawOutline(const float* points, int32_t count, float heading, UColor color);
    // The wake: a black line 12 pixels long astern of the screen point.
    void DrawWake(float screenHeading);
    void StoreTrail(const SGeoPosition& position);
};
