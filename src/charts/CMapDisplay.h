#pragma once

#include <cstdint>

#include "charts/CChartView.h"

class CKV2MapIcon;
class ITxtOvly;
class SBase;
class SContact;
class SPlot;
class SUnit;
class SUnitGroup;
struct SSightingReport;
struct WWIISObjective;

// Modes of the map beyond the course view's own.
constexpr int32_t MAP_MODE_SELECT = 0;
constexpr int32_t MAP_MODE_COURSE = 1;
constexpr int32_t MAP_MODE_LOOP = 2;
constexpr int32_t MAP_MODE_ZOOM = 3;
constexpr int32_t MAP_MODE_MEASURE = 4;
constexpr int32_t MAP_MODE_DRAG_COURSE = 5;
constexpr int32_t MAP_MODE_RECENTRE = 6;
constexpr int32_t MAP_MODE_NOTE = 14;

// What the map tells its station (messages to the top handler).
constexpr int32_t MAP_MSG_MODE = 3005;
constexpr int32_t MAP_MSG_BACKGROUND_MENU = 3017;
constexpr int32_t MAP_MSG_POINTER_ICON = 3021;
constexpr int32_t MAP_MSG_WRITE_NOTE = 3022;
constexpr int32_t MAP_MSG_NOTE_MENU = 3023;

// The point of a message parameter (3017, 3022, 3023): packed by value, so
// a message still queued when the station closes owns nothing.
intptr_t PackMapPoint(const UPoint& p);
UPoint UnpackMapPoint(intptr_t value);

// The sea chart of the charts station: the course view with everything of
// the mission worth showing on it, one icon each (own boat, the own command
// group's units, contacts, groups, land bases, sighting reports, navigation
// objectives, map notes and torpedoes in the water), shown or hidden every
// frame by the zoom level and what the boat may know; it lets the player
// pick a target, drag a course from the boat, measure, place notes,
// re-centre, zoom, and shows the naval grid.
//
// Split by concern: CMapDisplay.cpp (construction, the icon chains and
// look-ups), CMapDisplayRefresh.cpp (the per-frame rules), CMapDisplayInput.cpp
// (modes, the pointer, measuring and the grid's pass).
class CMapDisplay : public CChartView
{
public:
    CMapDisplay(UProfile& profile, const char* section, const UPoint& origin, int32_t id);
    ~CMapDisplay() override;

    // ---- the chart view's slots
    void Refresh() override;
    void CentreOn(double lon, double lat) override;
    void OnMeasure(bool active, const UPoint& point, float range, float bearing) override;
    void FormatRange(float range, char* text) override;
    void FormatBearing(float bearing, char* text) override;
    void SetMode(int32_t mode) override;
    void SetUnit(SUnit* unit) override;
    void DoDrawPrim(int32_t pass) override;
    void DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    void DoRButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    void DoLButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    bool DoMouseOver(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl) override;
    void OnSelectPress(IOverlay* overlay, const UPoint& pt) override;
    void OnCoursePress(IOverlay* overlay, const UPoint& pt) override;
    void OnSelectRelease(IOverlay* overlay, const UPoint& pt) override;
    bool OnSelectMove(IOverlay* overlay, const UPoint& pt) override;
    bool OnCourseMove(IOverlay* overlay, const UPoint& pt) override;
    void ZoomInAt(const UPoint& pt) override;
    void ZoomOutAt(const UPoint& pt) override;

    // ---- own operations
    void SetOwnUnit(SUnit* unit);
    SUnit* GetOwnUnit() const { return m_pOwnUnit; }
    CKV2MapIcon* GetOwnIcon() const { return m_pOwnIcon; }
    SContact* GetSelectedContact() const;
    CKV2MapIcon* GetSelectedIcon() const { return m_pSelectedIcon; }
    void SelectContact(SContact* contact);
    // The shared chart overlay mode; the graticule shows exactly in mode 1.
    void SetOverlayMode(int32_t mode);
    static int32_t GetOverlayMode() { return c_nOverlayMode; }
    void PushMode(int32_t mode);
    void PopMode();
    bool IsRecentring() const { return m_bRecentre; }
    void SetRecentre(bool on) { m_bRecentre = on; }
    bool IsShowAll() const { return m_bShowAll != 0; }

    void AddIcon(CKV2MapIcon* icon);
    void RemoveIcon(CKV2MapIcon* icon);
    void DeleteIcon(CKV2MapIcon* icon);
    CKV2MapIcon* FindUnitIcon(const SUnit* unit) const;
    CKV2MapIcon* FindContactIcon(const SContact* contact) const;
    CKV2MapIcon* FindGroupIcon(const SUnitGroup* group) const;
    CKV2MapIcon* FindBaseIcon(const SBase* base) const;
    CKV2MapIcon* FindReportIcon(const SSightingReport* report) const;
    // The icon of the boat's sighting report filed under a group id.
    CKV2MapIcon* FindReportIconById(int32_t id) const;
    CKV2MapIcon* FindObjectiveIcon(const WWIISObjective* objective) const;
    CKV2MapIcon* ContainsIcon(IOverlay* overlay) const;
    bool IsInView(const CKV2MapIcon* icon) const;
    CKV2MapIcon* GetOrCreateUnitIcon(SUnit* unit);
    CKV2MapIcon* GetOrCreateContactIcon(SContact* contact);
    CKV2MapIcon* GetOrCreateGroupIcon(SUnitGroup* group);
    CKV2MapIcon* GetOrCreateBaseIcon(SBase* base);
    CKV2MapIcon* GetOrCreateReportIcon(const SSightingReport* report);
    CKV2MapIcon* GetOrCreateObjectiveIcon(const WWIISObjective* objective, int32_t number);
    void DeleteNoteUnderMenu();
    CKV2MapIcon* GetNoteMenuIcon() const { return m_pNoteMenuIcon; }
    void RenewContacts(SPlot* plot);
    void ApplyCourse();
    void StartCourseAt(double lon, double lat);
    // A note icon of the text at the position, added to the notes.
    CKV2MapIcon* AddNoteIcon(const char* text, double lon, double lat);

    // The chains' heads, by what the icons stand for.
    enum EChain : int32_t {
        CHAIN_UNITS = 0,
        CHAIN_GROUPS = 1,
        CHAIN_BASES = 2,
        CHAIN_REPORTS = 3,
        CHAIN_OBJECTIVES = 4,
        CHAIN_NOTES = 5,
        CHAIN_CNT = 6,
    };
    CKV2MapIcon* GetChain(int32_t chain) const
    {
        return chain >= 0 && chain < CHAIN_CNT ? m_apChains[chain] : nullptr;
    }
    int32_t CountChain(int32_t chain) const;

    // The shared chart overlay mode: 0 none, 1 graticule, 2 naval grid.
    static int32_t c_nOverlayMode;
    static void ResetStatics() { c_nOverlayMode = 0; }

    SUnit* m_pOwnUnit = nullptr;
    URect m_rView = { 0, 0, 0, 0 };
    CKV2MapIcon* m_pOwnIcon = nullptr;
    CKV2MapIcon* m_pSelectedIcon = nullptr;
    CKV2MapIcon* m_pNoteMenuIcon = nullptr;
    CKV2MapIcon* m_apChains[CHAIN_CNT] = {};
    ITxtOvly* m_apReadouts[2] = { nullptr, nullptr };
    int32_t m_nRememberedMode = 0;
    uint8_t m_bShowAll = 0;
    int32_t m_nMeasureFont = -1;

    // The boat's command lock: set once the mission is over for the boat
    // (the player has left it). The chart then shows everything, plots no
    // course of its own and picks no target.
    static bool CommandLocked();

private:
    static int32_t ChainOf(const CKV2MapIcon* icon);
    void RefreshIcons();
    void ShowGroupTree(SUnitGroup* group, SPlot* plot);
    void DeleteTreeUnitIcons(SUnitGroup* group);
    void ShowContacts(SPlot* plot);
    void ShowReports();
    void PlaceAndShow(CKV2MapIcon* icon, bool shown);
    void DeleteReadouts();
    bool IsWater(const UPoint& pt) const;
    static bool FormatTakesOneNumber(const char* format);
    SUnitGroup* LocalGroup() const;
};
