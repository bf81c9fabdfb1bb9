#pragma once

#include <cstdint>
#include <vector>

#include "engine/TPtrMgr.h"
#include "engine/UColor.h"
#include "engine/UPoint.h"
#include "engine/URect.h"
#include "ui/IControl.h"

class BImage;
class CChartOvly;
class IImgOvly;
class MAPTHUMBNAIL;
class UProfile;

// Room for the texts of FormatRange and FormatBearing, terminator included.
constexpr int CHART_FORMAT_LENGTH = 64;

// The drawing passes of a chart, by their priorities.
constexpr int32_t CHART_PASS_SURFACE = -9;
constexpr int32_t CHART_PASS_GRATICULE = -8;
constexpr int32_t CHART_PASS_SCALE = -7;
constexpr int32_t CHART_PASS_ITEMS = -6;
constexpr int32_t CHART_PASS_MEASURE = 124;

// One map picture of the front end's charts: the area it shows in degrees
// (a west bound above the east one crosses the 180 degree meridian), its
// image among the map folder's and the pixel extent of the picture in it.
struct ChartMapRegion
{
    double west = 0.0, east = 0.0, south = 0.0, north = 0.0;
    char szImage[32] = { 0 };
    int32_t width = 0;
    int32_t height = 0;

    bool Contains(double lon, double lat) const;
};

// The chart of the world as a dialog control: the world's chart segments
// around a centre at one of the zoom levels 2 to 11, in a plain
// longitude-latitude projection (one pixels-per-degree factor k for both
// axes, x east, y south), with a graticule, a scale bar and a measuring line.
// It never stands on a dialog by itself: the course editor, the charts
// station's map and the front end's bases map derive from it and set its
// colours and switches.
class CChartControl : public IControl
{
public:
    CChartControl(UProfile& profile, const char* section, const UPoint& origin, int32_t id, bool show);
    ~CChartControl() override;

    void DoDrawPrim(int32_t pass) override; // DrawPass

    virtual void Refresh(); // 55
    virtual void SetView(double lon, double lat, int32_t zoom, int32_t flag); // 56
    virtual void CentreOn(double lon, double lat); // 57
    virtual void OnMeasure(bool active, const UPoint& point, float range, float bearing); // 58
    // text has CHART_FORMAT_LENGTH bytes.
    virtual void FormatRange(float range, char* text); // 59
    virtual void FormatBearing(float bearing, char* text); // 60

    void DrawPass(int32_t pass) { DoDrawPrim(pass); }
    // The level, kept within the control's limits.
    void SetZoom(int32_t level);
    void SetCentre(double lon, double lat);
    void CentreAtPoint(const UPoint& p);
    void ScreenToGeo(const UPoint& p, double& lon, double& lat) const;
    void GetVisibleBounds(float& north, float& west, float& south, float& east) const;
    // The area the chart may show, in degrees.
    void SetLimits(double north, double east, double south, double west);
    // Shows the picture of the first of m_aMapRegions that holds the point
    // in place of the drawn chart and centres there (centreMode as SetView's
    // flag). Nothing changes when no region holds it, when it is the region
    // shown already, or when its picture does not load.
    void LoadMapRegion(double longitude, double latitude, int32_t centreMode);

    void StartMeasure(const UPoint& p);
    void UpdateMeasure(const UPoint& p);
    void EndMeasure(const UPoint& p);

    // The compass point of a bearing ("N" .. "NW", at least 3 bytes) and its
    // whole degrees 0..359.
    static void FormatCompass(float bearing, char* text, int32_t* degrees);

    void SetThumbnail(MAPTHUMBNAIL* thumbnail) { m_pThumbnail = thumbnail; }
    CChartOvly* GetSurface() const { return m_pSurface; }
    int32_t GetZoom() const { return m_nZoom; }
    double GetCentreLon() const { return m_dCentreLon; }
    double GetCentreLat() const { return m_dCentreLat; }
    float GetK() const { return m_fK; }
    const URect& GetChartRect() const { return m_rChart; }
    bool IsMeasuring() const { return m_bMeasuring; }

    CChartOvly* m_pSurface = nullptr;
    int32_t m_nLabelFont = -1;
    MAPTHUMBNAIL* m_pThumbnail = nullptr;
    UPoint m_ptPress = { 0, 0 };
    int32_t m_nCentreX = 0;
    int32_t m_nCentreY = 0;
    int32_t m_nRadius = 0;
    // The radius squared, held to what an int can say: a layout's chart may
    // claim any size.
    int32_t GetRadiusSquared() const
    {
        const int64_t r2 = static_cast<int64_t>(m_nRadius) * m_nRadius;
        return r2 > INT32_MAX ? INT32_MAX : static_cast<int32_t>(r2);
    }

    bool m_bScaleShown = false;
    bool m_bScaleRight = false;
    UPoint m_ptScaleAnchor = { 0, 0 };
    UColor m_cScaleLine = UColor(0u);
    UColor m_cScaleText = UColor(0u);
    int32_t m_nMarginX = 0;
    int32_t m_nMarginY = 0;

    bool m_bGridShown = false;
    UColor m_cGridLine = UColor(0u);
    UColor m_cGridLabel = UColor(0u);

    bool m_bMeasuring = false;
    bool m_bMeasureStarted = false;
    int32_t m_nMeasureThreshold = 25; // squared pixels
    UPoint m_ptMeasure = { 0, 0 };
    UColor m_cMeasureLine = UColor(0u);
    float m_fMeasureStartX = 0.0f; // local world coordinates, metres
    float m_fMeasureStartZ = 0.0f;

    double m_dTextureNorth = 0.0, m_dTextureEast = 0.0, m_dTextureSouth = 0.0, m_dTextureWest = 0.0;
    double m_dLimitNorth = 90.0, m_dLimitEast = 180.0, m_dLimitSouth = -60.0, m_dLimitWest = -180.0;
    int32_t m_nMapWidth = 0;
    int32_t m_nMapHeight = 0;
    float m_fLonPerPixel = 0.0f;
    float m_fLatPerPixel = 0.0f;
    double m_dCentreLon = 0.0;
    double m_dCentreLat = 0.0;
    int32_t m_nZoom = 9;
    int32_t m_nMinZoom = 2;
    int32_t m_nMaxZoom = 11;
    float m_fZoomScale = 0.0f;
    float m_fDegreesPerPixel = 0.0f;
    float m_fK = 0.0f;

    URect m_rChart = { 0, 0, 0, 0 };
    URect m_rTexture = { 0, 0, 0, 0 };

    std::vector<ChartMapRegion> m_aMapRegions;
    int32_t m_nCurrentRegion = -1;
    IImgOvly* m_pMapImage = nullptr; // one of the control's overlays
    TPtr<BImage> m_spMapImage;

protected:
    void DrawGraticule();
    void DrawScaleBar();
    void DrawMeasureLine();
    // The local world coordinates (x, z) of a screen point.
    void PointToLocal(const UPoint& p, float& x, float& z) const;
};
