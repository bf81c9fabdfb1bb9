#pragma once

#include <cstdint>

#include "engine/RMatrix4D.h"
#include "engine/RVector3.h"
#include "scene/RObject.h"
#include "world/SEnviroMgr.h"

class BVertexList;
class PPath;
class RCloudLayer;
class RSphere;

// A rectangle of the world with its own cloud texture, or (wrapping) a
// texture that drifts over a repeating area. The weather asks it whether a
// point is under the cloud and how much of a line of sight runs through it.
class RCloudField : public SCloudLayer
{
public:
    RCloudField(int32_t material, bool wraps, float width, float depth);

    void SetCentre(const RVector3& position);
    // A wrapping field brings its centre back within one width and depth of
    // the origin; true when it moved.
    bool Wrap();
    // 1 - alpha / 255 of the cloud texture over the point, or over the point
    // where the line from it along the direction reaches the cloud; 1 outside.
    float TransparencyAt(const RVector3& position, const RVector3* direction) const;
    bool IsCoveredAt(const RVector3& position) const;
    // The length of the segment inside the field's rectangle.
    float LengthInside(const RVector3& from, const RVector3& to) const;

    // The weather's view of the field.
    bool Covers(float x, float z) override;
    float GetLineLength(const RVector3& from, const RVector3& to) override;
    void SetCentre(float x, float z) override;
    bool HasWrapped(float& x, float& z) override;

    bool Overlaps(float x0, float z0, float x1, float z1) const;

    int32_t m_nMaterial;
    bool m_bWraps;
    RVector3 m_vCentre;
    float m_fWidth;
    float m_fDepth;
    float m_aRect[4]; // x minimum, z minimum, x maximum, z maximum
    RCloudField* m_pNext = nullptr;
    RCloudLayer* m_pLayer = nullptr;
    RMatrix4D m_mTexture; // world (relative to the drawing camera) to texture

private:
    float PixelTransparency(double u, double v) const;
};

// The cloud ceiling: a flattened hemisphere around the camera whose texture
// comes from the cloud fields, one pass per field in view.
class RCloudLayer : public RObject
{
public:
    explicit RCloudLayer(float height);
    ~RCloudLayer() override;

    void Draw(RCamera* camera, RDeferredList* list) override;
    void SelectLights() override;

    // The cloud image comes from the folder unless the layer has the
    // material already; luminance images blend by their brightness.
    RCloudField* AddField(
        const PPath& folder, const char* material, bool luminance, bool wraps, float width, float depth);
    void SetColor(uint32_t colour);
    void ScaleHeights(float factor);
    float HeightAt(float x, float z) const;

    // The dome radius for a layer at the height: half the arc to the horizon
    // seen from there on a 6,440 km earth.
    static float DomeRadius(float height);

    RSphere* m_pDome = nullptr;
    BVertexList* m_pDomeVertices = nullptr;
    RCloudField* m_pFields = nullptr;
    float m_fHeight;
    float m_fDomeRadius;
};
