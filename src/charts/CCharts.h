#pragma once

#include <cstdint>

#include "engine/TPtrMgr.h"
#include "engine/UPoint.h"
#include "render/BImage.h"
#include "sim/station/CStation.h"
#include "world/SGeoPosition.h"

class CChartInfo;
class CChartWindow;
class CKV2MapIcon;
class CMapDisplay;
class IDialog;
class SContact;
class SUnit;
class SUnitGroup;

// The menus of the chart.
constexpr int32_t CHARTS_MENU_CHART = 5;
constexpr int32_t CHARTS_MENU_CENTRE = 6;
constexpr int32_t CHARTS_MENU_ZOOM = 7;
constexpr int32_t CHARTS_MENU_LINES = 8;
constexpr int32_t CHARTS_MENU_NOTE = 9;
// The note editor's text box.
constexpr int32_t CHARTS_NOTE_EDIT = 14001;
// The game event that carries a map note to the other players.
constexpr int32_t CHARTS_NOTE_EVENT = 1004017;

// The charts station: the full-screen sea chart with the own boat,
// contacts, units, bases, objectives, sighting reports and map notes, where
// the player plots courses, zooms, pans, centres the chart on things, picks
// targets and writes notes (shared with the other players). Beside the chart
// it keeps the chart window and the information panel, and turns the map's
// notices into actions: the context menus, the keys and the note editor.
//
// Split by concern: CCharts.cpp (opening, closing, frames, keys, menus,
// centring), CChartsMessages.cpp (messages, world events, notes).
class CCharts : public CStation
{
public:
    CCharts(RScene* scene, RViewport* viewport, RCamera* camera);
    ~CCharts() override;

    bool DoCreateInterface() override;
    void DoDestroyInterface() override;
    void DoUpdate() override;
    bool DoKeyDown(uint32_t key, bool shift, bool ctrl) override;
    void DoKeyUp(uint32_t key, bool shift, bool ctrl) override;
    void DoMenuSelect(int32_t menuId, int32_t item) override;
    void DoControlActuate(int32_t controlId) override;
    void DoControlState(int32_t controlId, int32_t state) override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;
    void CreateCustomControl(UNumberedProfile& profile, const char* section, const UPoint& location,
        bool transparent, int32_t id, int32_t group) override;
    void OnSimEvent(const SWorldEvent* event) override;
    void OnWaypointReached(float longitude, float latitude) override;

    void ZoomIn();
    void ZoomOut();
    void SetZoomLevel(int32_t level);
    // Menu 6's items (and menu 5's but the note): where the chart centres.
    void CentreBy(int32_t item);
    // The positions the centring choices pick; false when there is none.
    bool NearestOwnContact(double& lon, double& lat) const;
    bool HomeBase(double& lon, double& lat) const;
    bool NearestBase(bool own, double& lon, double& lat) const;
    bool NearestEnemyContact(double& lon, double& lat) const;
    bool FirstOpenObjective(double& lon, double& lat) const;

    // Notes.
    void OpenNoteEditor(const UPoint& point);
    void PostNote();
    void CloseNoteEditor();
    // A note from another player; false when the record is not kept.
    bool ReceiveNote(const uint8_t* record, size_t size);
    void ShowInfoFor(CKV2MapIcon* icon);

    CMapDisplay* GetMap() const { return m_pMap; }
    CChartWindow* GetChartWindow() const { return m_pWindow; }
    CChartInfo* GetInfoPanel() const { return m_pInfo; }
    IDialog* GetNoteDialog() const { return m_pNoteDlg; }
    int32_t GetZoomLevel() const { return m_nZoom; }
    SContact* GetSelectedTarget() const { return m_pSelectedTarget; }

    // The view the chart reopens with, kept for the rest of the mission.
    static bool c_bViewSaved;
    static double c_dSavedLon;
    static double c_dSavedLat;
    static int32_t c_nSavedZoom;
    // Back to the first opening of a mission.
    static void ResetStatics();

    TPtr<BImage> m_spArrow;
    CMapDisplay* m_pMap = nullptr;
    int32_t m_nZoom = 3;
    float m_fScale = 0.0f;
    CChartWindow* m_pWindow = nullptr;
    CChartInfo* m_pInfo = nullptr;
    SUnit* m_pPlayer = nullptr;
    SUnitGroup* m_pPlayerGroup = nullptr;
    IDialog* m_pNoteDlg = nullptr;
    SGeoPosition m_notePosition;
    uint8_t m_bEscSwallow = 0;
    UPoint m_ptMenu = { 0, 0 };
    SContact* m_pSelectedTarget = nullptr;

private:
    void OpenMenu(int32_t id, const UPoint& at);
    void CheckMenuItem(int32_t menu, int32_t item);
    void StartView();
    void OnContactDropped(SContact* contact);
};

// Makes the charts station module 2 of the sim.
void RegisterCharts();
