#pragma once

#include <cstdint>

#include "charts/CChartControl.h"
#include "engine/TPtrMgr.h"
#include "render/BImage.h"

class AICommander;
class CWayPtOvly;
class IOverlay;
class IRect;
class SUnit;

// Pointer modes of a chart view.
enum EChartMode : int32_t {
    CHART_MODE_SELECT = 0,
    CHART_MODE_COURSE = 1,
    CHART_MODE_LOOP = 2,
    CHART_MODE_ZOOM = 3,
    CHART_MODE_MEASURE = 4,
};

// The pass in which a view draws its course.
constexpr int32_t CHART_PASS_COURSE = -5;
// Overlay ids of waypoint markers carry this bit beside their number.
constexpr int32_t WAYPOINT_ID_BIT = 0x800;

// The chart on which the player plots the boat's course: numbered waypoint
// markers that are added, dragged onto water, selected and deleted; the
// course handed to the boat's commander as waypoint orders and read back
// from it; the course line and the line from the boat to where it steers;
// five pointer modes with their cursors; recentring and zooming by mouse.
class CChartView : public CChartControl
{
public:
    CChartView(UProfile& profile, const char* section, const UPoint& origin, int32_t id);
    ~CChartView() override;

    void Refresh() override;
    void DoDrawPrim(int32_t pass) override;
    void DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    void DoRButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    void DoMButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    void DoLButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    bool DoMouseOver(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl) override;
    void DoMouseWheel(IOverlay* overlay, const UPoint& pt, int32_t amount, bool shift, bool ctrl) override;

    virtual void SetMode(int32_t mode); // 61
    virtual void FinishCourse(); // 62
    virtual void CancelCourse(); // 63
    virtual void OnSelectPress(IOverlay* overlay, const UPoint& pt); // 64
    virtual void OnCoursePress(IOverlay* overlay, const UPoint& pt); // 65
    virtual void ZoomInAt(const UPoint& pt); // 66
    virtual void ZoomOutAt(const UPoint& pt); // 67
    virtual void OnSelectRelease(IOverlay* overlay, const UPoint& pt); // 68
    virtual void OnCourseRelease(IOverlay* overlay, const UPoint& pt); // 69
    virtual bool OnSelectMove(IOverlay* overlay, const UPoint& pt); // 70
    virtual bool OnCourseMove(IOverlay* overlay, const UPoint& pt); // 71
    virtual void LoadCourse(); // 72
    virtual void SetUnit(SUnit* unit); // 73
    virtual CWayPtOvly* AddWaypoint(double lon, double lat, int32_t number); // 74
    // Takes the marker out of the course; the caller then owns it.
    virtual void DeleteWaypoint(CWayPtOvly* marker); // 75
    virtual void DeleteSelectedWaypoint(); // 76
    virtual void SelectWaypoint(CWayPtOvly* marker); // 77
    virtual void ClearWaypoints(); // 78
    virtual void UpdateWaypoints(double centreLon, double centreLat); // 79
    virtual bool IsWaypoint(IOverlay* overlay); // 80
    virtual int32_t CountWaypoints(); // 81
    virtual void CommitCourse(); // 82
    virtual void DrawCourse(); // 83

    void ForgetUnit(SUnit* unit);
    // The read-out's position before the pointer first moves: what lies
    // under the pointer where it rests, or the chart's centre when it rests
    // off the chart.
    void TakePointer();
    // Both order lists of the commander cleared now, and the markers.
    void ClearCourse();
    int32_t WaypointIndex(CWayPtOvly* marker) const;
    CWayPtOvly* GetWaypoint(int32_t index) const;

    int32_t GetMode() const { return m_nMode; }
    CWayPtOvly* GetSelectedWaypoint() const { return m_pSelected; }
    bool IsDraggingWaypoint() const { return m_bWaypointDrag; }
    bool IsCourseChanged() const { return m_bCourseChanged; }
    bool IsLooping() const { return m_bLooping; }
    int32_t GetNextNumber() const { return m_nNextNumber; }
    AICommander* GetCommander() const { return m_pCommander; }
    SUnit* GetUnit() const { return m_pUnit; }

    int32_t m_nMode = CHART_MODE_SELECT;
    bool m_bRecentre = false;
    IRect* m_pSelectRect = nullptr;
    URect m_rSelect = { 0, 0, 0, 0 };
    UPoint m_ptSelectStart = { 0, 0 };
    CWayPtOvly* m_pWaypoints = nullptr;
    CWayPtOvly* m_pSelected = nullptr;
    AICommander* m_pCommander = nullptr;
    SUnit* m_pUnit = nullptr;
    int32_t m_nNextNumber = 1;
    bool m_bSelectDrag = false;
    bool m_bWaypointDrag = false;
    bool m_bCourseChanged = false;
    bool m_bLooping = false;
    int32_t m_nLoopStart = -1;
    TPtr<BImage> m_spCursorWayPt;
    TPtr<BImage> m_spCursorZoom;
    TPtr<BImage> m_spCursorArrow;
    double m_dPointerLon = 0.0;
    double m_dPointerLat = 0.0;

protected:
    void BeginWaypointDrag(const UPoint& pt, CWayPtOvly* marker);
    void DragWaypoint(const UPoint& pt);
    void DropWaypoint(const UPoint& pt);
    void RecentreAt(const UPoint& pt);
    void StandardPointer();
    // A level step of the wheel or the zoom mode, markers following.
    void ZoomTo(int32_t level);
    // The boat's position on the chart, or false without a boat.
    bool BoatOnScreen(UPoint& out) const;
    void EndDrag();
    void SyncProjection();
};
