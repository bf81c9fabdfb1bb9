// The unit's 3D model and the take-off, landing and parking points a carrier
// or airfield model offers. The render objects are built by the scene, which
// registers itself with the units; without one a unit has no model.

#include "world/SUnit.h"

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "world/SObject.h"

#include <cstdio>

namespace {

SUnitScene* s_pScene = nullptr;

} // namespace

void SUnit::SetScene(SUnitScene* scene)
{
    s_pScene = scene;
}

SUnitScene* SUnit::GetScene()
{
    return s_pScene;
}

RObject* SUnit::LoadModelObject(const char* modelName)
{
    if (!s_pScene || !modelName || !modelName[0])
        return nullptr;
    PPath folder;
    if (!folder.ToSubFolder("Models"))
        return nullptr;
    return s_pScene->LoadModelObject(this, folder.GetText(), modelName, m_vTranslate);
}

bool SUnit::LoadModel(const char* name)
{
    RObject* render = LoadModelObject(name);
    if (!render)
        return false;
    float b[6];
    s_pScene->GetBoundingBox(render, b);
    if (m_pPhysicsObject) {
        m_pPhysicsObject->SetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
        s_pScene->LinkBody(render, m_pPhysicsObject);
        m_pPhysicsObject->SetRenderObject(render);
    }
    ReadAircraftLocations();
    return m_pPhysicsObject != nullptr;
}

void SUnit::ReadAircraftLocations()
{
    if (m_pAircraftLocations)
        FatalError(-1, "m_pAircraftLocations != 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    RObject* render = m_pPhysicsObject ? m_pPhysicsObject->GetRenderObject() : nullptr;
    if (!render || !s_pScene)
        return;
    void* origins = s_pScene->FindDataNode(render, "origins");
    if (!origins) {
        LogPrintf("Unable to find data node \"origins\" in 3D model %s\n", s_pScene->GetName(render));
        return;
    }
    char name[16];
    auto find = [&](const char* format, int n) {
        std::snprintf(name, sizeof(name), format, n);
        return s_pScene->FindData(origins, name);
    };
    auto keep = [this](void** slot, void* node) {
        if (!node)
            return;
        if (!m_pAircraftLocations)
            m_pAircraftLocations = new SAircraftLocations();
        *slot = node;
    };
    // Points are numbered from 1; once the first number gave none the model
    // has no take-off or landing points at all.
    for (int n = 1; n <= 6; ++n) {
        void* to = find("TO%d", n);
        void* ld = find("LD%d", n);
        void* vl = find("VL%d", n);
        void* hl = find("HL%d", n);
        if (to || ld || vl || hl) {
            if (!m_pAircraftLocations)
                m_pAircraftLocations = new SAircraftLocations();
            keep(&m_pAircraftLocations->aTakeOff[n - 1], to);
            keep(&m_pAircraftLocations->aLanding[n - 1], ld);
            keep(&m_pAircraftLocations->aVertical[n - 1], vl);
            keep(&m_pAircraftLocations->aHelicopter[n - 1], hl);
        }
        if (!m_pAircraftLocations)
            break;
    }
    for (int n = 1; n <= 20; ++n) {
        void* pk = find("PK%d", n);
        if (!pk)
            break;
        if (!m_pAircraftLocations)
            m_pAircraftLocations = new SAircraftLocations();
        m_pAircraftLocations->aParking[n - 1] = pk;
    }
}
