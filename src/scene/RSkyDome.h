#pragma once

#include <cstdint>

#include "engine/UColor.h"
#include "scene/RObject.h"

class RSphere;

// The vertex-coloured sky around the camera: one sphere, or an upper and a
// lower hemisphere whose colours the environment sets every frame (zenith
// over the whole half, horizon colour on the ring next to the horizon).
class RSkyDome : public RObject
{
public:
    RSkyDome(
        RMaterialLibrary* library, int32_t material, float radius, int32_t columns, int32_t rows, bool whole);
    ~RSkyDome() override;

    void Draw(RCamera* camera, RDeferredList* list) override;
    void Update(float dt) override;
    bool IsObject() override;
    void BindParts() override;

    // Every vertex of the whole sphere, or of the lower or upper half, takes
    // the colour (always opaque).
    void SetColor(const UColor* c, bool lower);
    // Only for a dome of halves: the horizon ring of one half takes the colour.
    void SetRingColor(const UColor* c, bool lower);

    int32_t m_nMaterial;
    int32_t m_nRingStart;
    int32_t m_nColumns;
    RSphere* m_pSphere = nullptr;
    RSphere* m_pUpper = nullptr;
    RSphere* m_pLower = nullptr;
};
