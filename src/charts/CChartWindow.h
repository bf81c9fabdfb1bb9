#pragma once

#include <cstdint>

#include "engine/UPoint.h"
#include "ui/IDialog.h"

class CChartView;
class IPrimOvly;
class MAPTHUMBNAIL;

// The text of the depth read-out for water deeper than the chart tells: the
// one character of code 128, which the read-out's font draws as infinity.
constexpr char CHART_DEPTH_DEEP[] = "\x80";

// The chart window of the charts station: the overview thumbnail with the
// chart's frame on it, the naval grid square, position and water depth under
// the pointer, and the zoom, chart-lines and own-boat keys. It reopens where
// the player left it. The front end's charts use it too, with their own
// frame pass and place.
class CChartWindow : public IDialog
{
public:
    // The pass the window's frame and the thumbnail's indicator draw in.
    static constexpr int32_t FRAME_PASS = 4;

    explicit CChartWindow(CChartView* map, int32_t framePass = FRAME_PASS, UPoint* place = &c_ptPosition);
    ~CChartWindow() override;

    bool DoCreateInterface() override;
    void DoDestroyInterface() override;
    void DoUpdate() override;
    void DoDrawPrim(int32_t pass) override;
    void DoControlActuate(int32_t controlId) override;
    void CreateCustomControl(UNumberedProfile& profile, const char* section, const UPoint& location,
        bool transparent, int32_t id, int32_t group) override;

    // The depth read-out's text for an elevation (metres, negative below
    // the sea).
    static void FormatDepth(float elevation, char* text, size_t size);
    // Where the window opens, and back to (8, 8) (a new mission, tests).
    static UPoint GetSavedPosition() { return c_ptPosition; }
    static void ResetStatics() { c_ptPosition = UPoint { 8, 8 }; }

    int32_t GetFramePass() const { return m_nFramePass; }

    CChartView* m_pMap = nullptr;
    MAPTHUMBNAIL* m_pThumbnail = nullptr;
    IPrimOvly* m_pPrim = nullptr;

    static UPoint c_ptPosition;

private:
    int32_t m_nFramePass = FRAME_PASS;
    // Where this window reopens; a negative x opens it where its layout puts
    // it.
    UPoint* m_pPlace = &c_ptPosition;
};
