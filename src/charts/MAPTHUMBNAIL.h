#pragma once

#include <cstdint>

#include "engine/TPtrMgr.h"
#include "engine/UColor.h"
#include "engine/URect.h"
#include "render/BImage.h"
#include "ui/IControl.h"

class CChartControl;
class IImgOvly;
class IPrimOvly;
class UProfile;

// Room for an area's image name, terminator included.
constexpr int THUMBNAIL_NAME_LENGTH = 32;

// One overview picture of the thumbnail and the rectangle of the world it
// shows.
struct MapThumbnailArea
{
    char szImage[THUMBNAIL_NAME_LENGTH] = { 0 };
    URect rBounds = { 0, 0, 0, 0 }; // of the picture on the screen
    URect rUV = { 0, 0, 0, 0 }; // in the picture's pixels
    float fWest = 0.0f, fNorth = 0.0f, fEast = 0.0f, fSouth = 0.0f;
    float fLonSpan = 0.0f;
    float fLatSpan = 0.0f;
    MapThumbnailArea* pNext = nullptr;

    bool Contains(double lon, double lat) const;
    // Degrees east of the area's west edge, across 180 where the area is.
    double OffsetEast(double lon) const;
};

// The small overview beside a chart (layout control type "MAPTHUMBNAIL"): the
// first of its pictures whose area holds the chart's centre, and on it a
// rectangle showing what the chart shows. Dragging the rectangle moves the
// chart when the button comes up.
class MAPTHUMBNAIL : public IControl
{
public:
    MAPTHUMBNAIL(CChartControl* chart, UProfile& profile, const char* section, int32_t id);
    ~MAPTHUMBNAIL() override;

    void GetBounds(URect& out) override;
    void DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    void DoLButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    bool DoMouseOver(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl) override;
    void DoDrawPrim(int32_t priority) override;

    virtual void DoSpare55(); // 55
    virtual void SetIndicator(double lon, double lat); // 56

    void ShowAreaFor(double lon, double lat, int32_t zoom);
    void UpdateIndicatorSize();

    const MapThumbnailArea* GetCurrentArea() const { return m_pCurrent; }
    const MapThumbnailArea* GetAreas() const { return m_pAreas; }
    const URect& GetThumbRect() const { return m_rThumb; }
    UPoint GetIndicatorCentre() const { return m_ptIndicator; }
    int32_t GetIndicatorWidth() const { return m_nIndicatorWidth; }
    int32_t GetIndicatorHeight() const { return m_nIndicatorHeight; }
    bool IsIndicatorVisible() const { return m_bIndicatorVisible; }
    bool IsDragging() const { return m_bDragging; }

    CChartControl* m_pChart = nullptr;
    TPtr<BImage> m_spImage;
    IImgOvly* m_pImage = nullptr;
    IPrimOvly* m_pIndicatorPass = nullptr;
    int32_t m_nPriority = 2;
    UColor m_cColor = UColor(255, 255, 255, 255);
    int32_t m_nInsetX = 0;
    int32_t m_nInsetY = 0;
    MapThumbnailArea* m_pAreas = nullptr;
    MapThumbnailArea* m_pCurrent = nullptr;
    URect m_rThumb = { 0, 0, 0, 0 };
    double m_dCentreLon = 0.0;
    double m_dCentreLat = 0.0;
    UColor m_cIndicator = UColor(255, 255, 255, 255);
    UPoint m_ptIndicator = { 0, 0 };
    int32_t m_nIndicatorWidth = 0;
    int32_t m_nIndicatorHeight = 0;
    bool m_bIndicatorVisible = false;
    bool m_bDragging = false;

private:
    void MoveIndicatorTo(const UPoint& pt);
    void DrawIndicator();
};
