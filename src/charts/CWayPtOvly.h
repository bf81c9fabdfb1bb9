#pragma once

#include <cstdint>

#include "charts/CMapOverlay.h"
#include "engine/TPtrMgr.h"
#include "engine/UColor.h"
#include "render/BImage.h"

// Room for a marker's number text, terminator included.
constexpr int WAYPOINT_LABEL_LENGTH = 8;
// Side of a waypoint icon, pixels.
constexpr int32_t WAYPOINT_ICON_SIZE = 11;

// A waypoint of the course on the chart: an icon from "WayPtIcons" with its
// number beside it and, while it is selected, the range and bearing of the
// leg that ends at it. The course editor links the markers into the course
// and gives them their legs.
class CWayPtOvly : public CMapOverlay
{
public:
    CWayPtOvly(int32_t number, double lon, double lat, int32_t priority);
    ~CWayPtOvly() override;

    void Draw(const URect& clip) override;

    void SetNumber(int32_t number);
    int32_t GetNumber() const { return m_nNumber; }
    const char* GetLabel() const { return m_szLabel; }

    // The shared icon image: loaded once from the current image folder (the
    // interface art when it is not there); without it the chart cannot show
    // a course, which is fatal.
    static void LoadIcons();
    static void ReleaseIcons();
    static void SetLabelStyle(const char* font, UColor color);
    // Every class-wide value back to its start (a new mission, a test).
    static void ResetStyle();

    static TPtr<BImage> c_spIcons;
    static float c_afNormalUV[4];
    static float c_afSelectedUV[4];
    static int32_t c_nLabelFont;
    static UColor c_cLabelColor;

    int32_t m_nNumber = 0;
    CWayPtOvly* m_pNext = nullptr;
    char m_szLabel[WAYPOINT_LABEL_LENGTH] = { 0 };
    float m_fLegRange = 0.0f; // metres
    float m_fLegBearing = 0.0f; // degrees
};
