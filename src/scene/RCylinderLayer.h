#pragma once

#include <cstdint>

#include "scene/RObject.h"

class RCylinder;

constexpr int32_t CYLINDER_LAYER_MAX = 8;

// Falling rain or snow around the camera: nested open cylinders standing on
// the sea, their textures scrolled downward every frame. Shown only while
// its flag 0x01 is set.
class RCylinderLayer : public RObject
{
public:
    RCylinderLayer(RMaterialLibrary* library, int32_t material, float firstRadius, float radiusStep,
        float height, float repeats, int32_t segments, int32_t layers);
    ~RCylinderLayer() override;

    void Draw(RCamera* camera, RDeferredList* list) override;
    void Update(float dt) override;

    int32_t m_nMaterial;
    float m_fScroll = 0.0f; // kept within [0, 1)
    RCylinder* m_apLayers[CYLINDER_LAYER_MAX] = {};
    int32_t m_nLayerCnt;
};
