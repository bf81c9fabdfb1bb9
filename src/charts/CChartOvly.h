#pragma once

#include <cstdint>

#include "engine/TPtrMgr.h"
#include "engine/UColor.h"
#include "render/BImage.h"
#include "ui/IOverlay.h"

class SEnviroMap;

// The message the chart surface sends the top handler whenever its view has
// been worked out again.
constexpr int32_t CHART_MSG_VIEW_CHANGED = 1006051;

// The chart picture itself: the world's chart segments (or one fixed image)
// drawn around a centre. The texture it keeps loaded is larger than the
// screen rectangle, so the chart pans inside it without loading; once the
// view leaves the texture the chart control loads another.
class CChartOvly : public IOverlay
{
public:
    CChartOvly(const URect& screen, const URect& texture, int32_t priority);
    ~CChartOvly() override;

    void Draw(const URect& clip) override;

    void SetExtent(double north, double west, double south, double east);
    // True when the view has left the loaded texture.
    bool SetCentre(double lon, double lat);
    void GetVisibleBounds(float& north, float& west, float& south, float& east) const;
    // One picture instead of the segments (null goes back to the segments).
    void SetImage(BImage* image, float u0, float v0, float u1, float v1);

    SEnviroMap* GetMapView() const { return m_pMapView; }
    const URect& GetScreenRect() const { return m_rScreen; }
    const URect& GetTextureRect() const { return m_rTexture; }

    TPtr<BImage> m_spImage;
    float m_afImageUV[4] = { 0.0f, 0.0f, 1.0f, 1.0f };
    SEnviroMap* m_pMapView = nullptr;
    URect m_rScreen;
    URect m_rTexture;
    double m_dFactor = 1.0;
    double m_dNorth = 0.0, m_dWest = 0.0, m_dSouth = 0.0, m_dEast = 0.0;
    double m_dLonSpan = 0.0, m_dLatSpan = 0.0;
    double m_dVisibleLonSpan = 0.0, m_dVisibleLatSpan = 0.0;
    double m_dCentreLon = 0.0, m_dCentreLat = 0.0;
    float m_fCentreX = 0.0f, m_fCentreY = 0.0f;
    float m_fTextureWidth = 0.0f, m_fTextureHeight = 0.0f;
    float m_fViewLeft = 0.0f, m_fViewTop = 0.0f, m_fViewRight = 0.0f, m_fViewBottom = 0.0f;
    // The colour the fine segments are drawn with; white leaves the palette's
    // colours as they are.
    UColor m_cTint = UColor(255, 255, 255, 255);

private:
    // Works out spans, centre and view from extent and centre; true when the
    // view lies outside the texture.
    bool Recompute();
    void PlaceSegments();
};
