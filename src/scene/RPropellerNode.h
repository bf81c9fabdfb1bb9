#pragma once

#include "scene/RObject.h"

constexpr int32_t AIRCRAFT_PROPELLERS = 4;
// Propellers turn at 200 revolutions per minute (radians per second).
constexpr float PROPELLER_SPIN_RATE = 20.943949f;
// An aircraft is drawn in full while its squared distance is within this
// over the field of view (radians), times the camera's distance divisor.
constexpr float AIRCRAFT_FULL_DRAW_RANGE = 5000000.0f;

// The root render object of an aircraft: it turns up to four propellers
// and draws a distant aircraft as a single black dot.
class RPropellerNode : public RObject
{
public:
    RPropellerNode(int32_t kind, RGeometry* geometry, const TPtr<RMaterialLibrary>& library);
    ~RPropellerNode() override;

    void Draw(RCamera* camera, RDeferredList* list) override; // 1
    void BindParts() override; // 4
    void SelectLights() override; // 6

    // Whether the aircraft is close enough to be drawn in full.
    static bool IsNear(const RVector3& d, const RCamera& camera);

    // The model loader's root for aircraft models.
    static RObject* CreateRoot(int32_t kind, RGeometry* geometry, const TPtr<RMaterialLibrary>& library);

    RObject* m_apPropellers[AIRCRAFT_PROPELLERS] = {};
    int32_t m_nPropellerCnt = 0;
    float m_fLastSpinTime = 0.0f;

private:
    void Spin();
    void DrawDot(RCamera* camera, const RVector3& d);
};
