#include "charts/CChartOvly.h"

#include "engine/RMatrix4.h"
#include "render/BEngine.h"
#include "render/BVertexList.h"
#include "ui/IHandler.h"
#include "world/SEnviroMap.h"
#include "world/SEnviroMgr.h"

namespace {

// Coastline cell units per degree: the segments' quads and land meshes are
// built in them.
constexpr float UNITS_PER_DEGREE = 31250.0f;
// The part of a 256-pixel segment texture its 240 tile pixels fill.
constexpr float TILE_TEXTURE_EXTENT = 240.0f / 256.0f;

} // namespace

CChartOvly::CChartOvly(const URect& screen, const URect& texture, int32_t priority)
    : IOverlay(screen, priority, nullptr, true)
    , m_rScreen(screen)
    , m_rTexture(texture)
{
    m_pMapView = new SEnviroMap(g_pEnviroMgr ? g_pEnviroMgr->m_pathMaps : PPath());
    m_fTextureWidth = (float)texture.Width();
    m_fTextureHeight = (float)texture.Height();
}

CChartOvly::~CChartOvly()
{
    m_spImage.Release();
    delete m_pMapView;
}

void CChartOvly::SetImage(BImage* image, float u0, float v0, float u1, float v1)
{
    m_spImage = image;
    m_afImageUV[0] = u0;
    m_afImageUV[1] = v0;
    m_afImageUV[2] = u1;
    m_afImageUV[3] = v1;
}

void CChartOvly::SetExtent(double north, double west, double south, double east)
{
    m_dNorth = north;
    m_dWest = west;
    m_dSouth = south;
    m_dEast = east;
    Recompute();
}

bool CChartOvly::SetCentre(double lon, double lat)
{
    if (lon == m_dCentreLon && lat == m_dCentreLat)
        return false;
    m_dCentreLon = lon;
    m_dCentreLat = lat;
    return Recompute();
}

bool CChartOvly::Recompute()
{
    // An extent across the 180th meridian runs on past it.
    m_dLonSpan = m_dWest <= m_dEast ? m_dEast - m_dWest : m_dEast + 360.0 - m_dWest;
    m_dLatSpan = m_dNorth - m_dSouth;
    bool left = true;
    if (m_dLonSpan > 0.0 && m_dLatSpan > 0.0 && m_fTextureWidth > 0.0f && m_fTextureHeight > 0.0f) {
        m_dVisibleLonSpan = (m_rScreen.Width() / (double)m_fTextureWidth) * m_dLonSpan;
        m_dVisibleLatSpan = (m_rScreen.Height() / (double)m_fTextureHeight) * m_dLatSpan;
        double offset = m_dCentreLon - m_dWest;
        if (offset < 0.0 && m_dWest > m_dEast)
            offset += 360.0;
        m_fCentreX = (float)(m_fTextureWidth * offset / m_dLonSpan);
        m_fCentreY = (float)(m_fTextureHeight * (m_dNorth - m_dCentreLat) / m_dLatSpan);
        m_fViewLeft = m_fCentreX - m_rScreen.Width() / 2.0f;
        m_fViewTop = m_fCentreY - m_rScreen.Height() / 2.0f;
        m_fViewRight = m_fViewLeft + m_rScreen.Width();
        m_fViewBottom = m_fViewTop + m_rScreen.Height();
        left = m_fViewLeft < 0.0f || m_fViewTop < 0.0f || m_fViewRight > m_fTextureWidth
            || m_fViewBottom > m_fTextureHeight;
    }
    if (g_pTopHandler)
        g_pTopHandler->DoMessage(0, CHART_MSG_VIEW_CHANGED, 0, 0);
    PlaceSegments();
    return left;
}

void CChartOvly::PlaceSegments()
{
    if (!m_pMapView || m_dLonSpan <= 0.0)
        return;
    const float k = (float)(m_fTextureWidth / m_dLonSpan);
    const float size = m_pMapView->m_fSegmentSize;
    // The chart's own rectangle, so that a chart away from the layer's
    // corner lands under itself.
    const float originX = m_rScreen.left + m_rScreen.Width() / 2 - 0.5f;
    const float originY = m_rScreen.top + m_rScreen.Height() / 2 - 0.5f;
    for (int i = 0; i < m_pMapView->m_nColumnsUsed; ++i)
        for (int j = 0; j < m_pMapView->m_nRowsUsed; ++j) {
            SEnviroMapSegment& s = m_pMapView->m_aSegments[i][j];
            RMatrix4 m;
            m.Scale(1.0f / UNITS_PER_DEGREE);
            m.Translate((float)(s.dWest - m_dCentreLon), (float)(s.dNorth - m_dCentreLat - size), 0.0f);
            m.Scale(RVector3(k, -k, 0.0f));
            m.Translate(originX, originY, 0.0f);
            s.placement = m;
        }
}

void CChartOvly::GetVisibleBounds(float& north, float& west, float& south, float& east) const
{
    double n = m_dNorth, w = m_dWest;
    if (m_fTextureHeight > 0.0f)
        n -= m_fViewTop * m_dLatSpan / m_fTextureHeight;
    if (m_fTextureWidth > 0.0f)
        w += m_fViewLeft * m_dLonSpan / m_fTextureWidth;
    double s = n - m_dVisibleLatSpan;
    double e = w + m_dVisibleLonSpan;
    if (w > 180.0)
        w -= 360.0;
    else if (w < -180.0)
        w += 360.0;
    if (e > 180.0)
        e -= 360.0;
    else if (e < -180.0)
        e += 360.0;
    north = (float)n;
    west = (float)w;
    south = (float)s;
    east = (float)e;
}

void CChartOvly::Draw(const URect& clip)
{
    (void)clip;
    if (!g_pEngine)
        return;
    if (m_spImage) {
        const UColor white(255, 255, 255, 255);
        if (m_rScreen.Width() <= 256) {
            g_pEngine->DrawTexturedRect(&m_rScreen, &white, m_spImage.Get(), m_afImageUV[0], m_afImageUV[1],
                m_afImageUV[2], m_afImageUV[3], false);
        } else {
            BImage* image = m_spImage.Get();
            URect source;
            source.Set((int32_t)(m_afImageUV[0] * image->m_nWidth),
                (int32_t)(m_afImageUV[1] * image->m_nHeight), (int32_t)(m_afImageUV[2] * image->m_nWidth),
                (int32_t)(m_afImageUV[3] * image->m_nHeight));
            URect dest = m_rScreen;
            g_pEngine->RenderImage(image, &source, &dest, 0, 1.0f);
        }
        return;
    }
    if (!m_pMapView)
        return;
    // The segments round the view run past the chart's edges: they are drawn
    // in a viewport of the chart alone, so a chart smaller than the screen
    // stays inside its frame.
    const URect screen = g_pEngine->m_rViewport;
    g_pEngine->PushTransforms();
    g_pEngine->SetViewport2D(m_rScreen);
    BVertexList* quads = g_pEngine->CreateVertexList(VERTEX_COLOR, 1, 8);
    const float side = m_pMapView->m_fSegmentSize * UNITS_PER_DEGREE;
    const uint32_t colours[2] = { m_cTint.GetValue(), 0xFFFFFFFFu };
    quads->Lock();
    for (int q = 0; q < 2; ++q) {
        // A strip from the south-west corner: south-west, north-west,
        // south-east, north-east.
        quads->AddVertex(RVector3(0.0f, 0.0f, 0.0f), colours[q], 0.0f, TILE_TEXTURE_EXTENT);
        quads->AddVertex(RVector3(0.0f, side, 0.0f), colours[q], 0.0f, 0.0f);
        quads->AddVertex(RVector3(side, 0.0f, 0.0f), colours[q], TILE_TEXTURE_EXTENT, TILE_TEXTURE_EXTENT);
        quads->AddVertex(RVector3(side, side, 0.0f), colours[q], TILE_TEXTURE_EXTENT, 0.0f);
    }
    quads->Unlock();
    g_pEngine->SetMinFilter(true, 0);
    g_pEngine->SetMagFilter(true, 0);
    for (int i = 0; i < m_pMapView->m_nColumnsUsed; ++i)
        for (int j = 0; j < m_pMapView->m_nRowsUsed; ++j) {
            const SEnviroMapSegment& s = m_pMapView->m_aSegments[i][j];
            g_pEngine->SetTexture(s.pTexture, 0);
            RMatrix4 placement = s.placement;
            placement.Translate((float)-m_rScreen.left, (float)-m_rScreen.top, 0.0f);
            g_pEngine->SetWorldMatrix(placement);
            const bool tinted = m_pMapView->m_fSegmentSize == 2.0f && s.dNorth <= 80.0;
            g_pEngine->DrawTriangleStrip(quads, tinted ? 0 : 4, 4);
            const SEnviroLandMesh& mesh = m_pMapView->m_aMeshes[i][j];
            if (mesh.pVertices && mesh.pIndices && mesh.nIndexCount > 0) {
                g_pEngine->SetTexture(nullptr, 0);
                g_pEngine->DrawIndexedTriangles(mesh.pVertices, mesh.pIndices, mesh.nIndexCount);
            }
        }
    g_pEngine->SetMinFilter(false, 0);
    g_pEngine->SetMagFilter(false, 0);
    g_pEngine->SetTexture(nullptr, 0);
    delete quads;
    g_pEngine->SetViewport2D(screen);
    g_pEngine->PopTransforms();
}
