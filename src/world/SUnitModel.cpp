// The unit's 3D model and the take-off, landing and parking points a carrier
// or airfield model offers.

#include "world/SUnit.h"

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/TPtrMgr.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RNode.h"
#include "scene/RObject.h"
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
    if (!modelName || !modelName[0])
        return nullptr;
    PPath folder;
    if (!folder.ToSubFolder("Models"))
        return nullptr;
    TPtr<RMaterialLibrary> library;
    TPtr<RNode> model = RNode::LoadModel(folder, modelName, library, &m_vTranslate);
    if (!model)
        return nullptr;
    // The object tree keeps the model it was built from.
    return model->CreateObject(library, (int32_t)m_uCategory);
}

namespace {

// The render object and the body know each other.
void Link(RObject* render, SObject* body)
{
    render->m_pOwner = body;
    body->SetRenderObject(render);
}

} // namespace

bool SUnit::LoadModel(const char* name)
{
    RObject* render = LoadModelObject(name);
    if (!render)
        return false;
    if (!m_pPhysicsObject) {
        delete render;
        return false;
    }
    render->UpdateTransform(true);
    const float* o = m_pPhysicsObject->GetBounds();
    float b[6] = { o[0], o[3], o[1], o[4], o[2], o[5] };
    render->GetBoundingBox(b);
    m_pPhysicsObject->SetBoundingBox(b[0], b[2], b[4], b[1], b[3], b[5]);
    Link(render, m_pPhysicsObject);
    ReadAircraftLocations();
    return true;
}

void SUnit::LinkModel(RObject* render)
{
    if (!render)
        return;
    if (m_pPhysicsObject)
        Link(render, m_pPhysicsObject);
    else
        delete render;
}

void SUnit::ReadAircraftLocations()
{
    if (m_pAircraftLocations)
        FatalError(-1, "m_pAircraftLocations != 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    RObject* render = m_pPhysicsObject ? m_pPhysicsObject->GetRenderObject() : nullptr;
    RNode* model = render ? render->m_spModel.Get() : nullptr;
    if (!model)
        return;
    RNode* origins = model->FindDataNode("origins");
    if (!origins) {
        LogPrintf("Unable to find data node \"origins\" in 3D model %s\n", render->GetName());
        return;
    }
    char name[16];
    auto find = [&](const char* format, int n) -> void* {
        std::snprintf(name, sizeof(name), format, n);
        return origins->FindData(name);
    };
    auto record = [this]() {
        if (!m_pAircraftLocations)
            m_pAircraftLocations = new SAircraftLocations();
        return m_pAircraftLocations;
    };
    // Points are numbered from 1; when the first number gives none the model
    // has no take-off or landing points at all.
    for (int n = 1; n <= 6; ++n) {
        void* const found[4] = { find("TO%d", n), find("LD%d", n), find("VL%d", n), find("HL%d", n) };
        for (int k = 0; k < 4; ++k) {
            if (!found[k])
                continue;
            SAircraftLocations* r = record();
            void** arrays[4] = { r->aTakeOff, r->aLanding, r->aVertical, r->aHelicopter };
            arrays[k][n - 1] = found[k];
        }
        if (!m_pAircraftLocations)
            break;
    }
    for (int n = 1; n <= 20; ++n) {
        void* pk = find("PK%d", n);
        if (!pk)
            break;
        record()->aParking[n - 1] = pk;
    }
}
