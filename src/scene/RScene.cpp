/*
 * Holds the lights and four lists of drawable things that make up a 3D view, and draws them into a
 * viewport. Callers fill the light slots and the lists, step them with Update and UpdateSorted,
 * then call Render, which stores the viewport and camera, hands the lights to the engine and draws
 * the lists chosen by the pass bits. The sorted list differs from the rest: its length is bounded
 * by the sort buffer, it runs on a fixed time step, and members reported inactive are deleted
 * here.
 */
#include "scene/RScene.h"

#include <algorithm>

#include "engine/PLog.h"
#include "render/BEngine.h"
#include "scene/RCamera.h"
#include "scene/REnviroHooks.h"
#include "scene/RObject.h"
#include "scene/RViewport.h"
#include "ui/ICmpsitr.h"
#include "world/SObject.h"

RScene::LightIsPermanent RScene::c_pLightIsPermanent = nullptr;
RScene::SortedHook RScene::c_pSetScene = nullptr;
// While this is null, UpdateSorted retires nothing, and sorted objects stay until a caller removes
// or deletes them.
RScene::SortedActive RScene::c_pIsActive = nullptr;
RScene::SortedOwned RScene::c_pHasOwner = nullptr;

namespace {

void DrawList(RRenderable* head, RCamera* camera)
{
    for (RRenderable* r = head; r; r = r->m_pNext)
        r->Draw(camera, nullptr);
}

// Sorted objects that are render objects know their owner; other
// renderables report it through the hook.
bool HasOwner(RRenderable* object)
{
    // The hook, once set, decides for render objects as well; the m_pOwner test below is the
    // fallback.
    if (RScene::c_pHasOwner)
        return RScene::c_pHasOwner(object);
    return object->IsObject() && static_cast<RObject*>(object)->m_pOwner != nullptr;
}

} // namespace

RScene::RScene()
    : m_aSortBuffer(new SortEntry[SCENE_SORT_MAX])
{
}

RScene::~RScene()
{
    delete[] m_aSortBuffer;
}

void RScene::BeforeFarObjects(int32_t) { }
void RScene::AfterFarObjects(int32_t) { }
void RScene::BeforeObjects(int32_t) { }
void RScene::AfterObjects(int32_t) { }
void RScene::BeforeLateObjects() { }
void RScene::AfterLateObjects() { }
void RScene::BeforeSortedObjects() { }
void RScene::AfterSortedObjects() { }

// ---------------------------------------------------------------------------
// Lights

void RScene::AddLight(RLightObject* light)
{
    if (HasLight(light))
        return;
    // The first empty slot is taken, so a gap left by RemoveLight is used again. With all eight
    // slots occupied nothing is added, and the caller is not told.
    for (RLightObject*& slot : m_aLights)
        if (!slot) {
            slot = light;
            return;
        }
}

void RScene::RemoveLight(RLightObject* light)
{
    for (RLightObject*& slot : m_aLights)
        if (slot == light)
            slot = nullptr;
}

bool RScene::HasLight(RLightObject* light) const
{
    return std::find(std::begin(m_aLights), std::end(m_aLights), light) != std::end(m_aLights);
}

void RScene::ReleaseLights()
{
    for (RLightObject*& slot : m_aLights)
        if (slot && !(c_pLightIsPermanent && c_pLightIsPermanent(slot)))
            slot = nullptr;
}

void RScene::CopyLighting(const RScene& other)
{
    std::copy(std::begin(other.m_aLights), std::end(other.m_aLights), std::begin(m_aLights));
    m_pBumpLight = other.m_pBumpLight;
    m_vAmbient = other.m_vAmbient;
}

// ---------------------------------------------------------------------------
// Lists

void RScene::AddFarObject(RRenderable* object)
{
    RRenderable::AppendToChain(&m_pFarList, object);
}

void RScene::RemoveFarObject(RRenderable* object)
{
    RRenderable::UnlinkFromChain(&m_pFarList, object);
}

void RScene::DeleteFarObjects()
{
    while (m_pFarList) {
        RRenderable* r = m_pFarList;
        // The head moves on before the delete, and the link is cleared so that the object no
        // longer points into the list when its destructor runs.
        m_pFarList = r->m_pNext;
        r->m_pNext = nullptr;
        delete r;
    }
}

void RScene::AddObject(RRenderable* object)
{
    RRenderable::AppendToChain(&m_pObjectList, object);
}

void RScene::RemoveObject(RRenderable* object)
{
    RRenderable::UnlinkFromChain(&m_pObjectList, object);
}

void RScene::DeleteObjects()
{
    while (m_pObjectList) {
        RRenderable* r = m_pObjectList;
        m_pObjectList = r->m_pNext;
        r->m_pNext = nullptr;
        if (r->IsObject()) {
            RObject* object = static_cast<RObject*>(r);
            if (object->m_pOwner) {
                // The body must not keep a pointer to what is deleted here.
                if (SObject* body = dynamic_cast<SObject*>(object->m_pOwner))
                    if (body->GetRenderObject() == object)
                        body->SetRenderObject(nullptr);
                object->m_pOwner = nullptr;
            }
        }
        delete r;
    }
}

void RScene::AddLateObject(RRenderable* object)
{
    RRenderable::AppendToChain(&m_pLateList, object);
}

void RScene::RemoveLateObject(RRenderable* object)
{
    RRenderable::UnlinkFromChain(&m_pLateList, object);
}

bool RScene::AddSortedObject(RRenderable* object)
{
    // The limit equals the room of the sort buffer, so Render can enter the whole list. On false
    // the object has not been linked and still belongs to the caller.
    if (m_nSortedCnt >= SCENE_SORT_MAX)
        return false;
    RRenderable::AppendToChain(&m_pSortedList, object);
    ++m_nSortedCnt;
    if (c_pSetScene)
        c_pSetScene(object, this);
    return true;
}

void RScene::RemoveSortedObject(RRenderable* object)
{
    if (RRenderable::UnlinkFromChain(&m_pSortedList, object))
        --m_nSortedCnt;
}

void RScene::DeleteSortedObjects()
{
    while (RRenderable* r = m_pSortedList) {
        RemoveSortedObject(r);
        delete r;
    }
}

// ---------------------------------------------------------------------------
// Stepping

void RScene::Update(float dt)
{
    for (RRenderable* r = m_pFarList; r; r = r->m_pNext)
        r->Update(dt);
}

void RScene::UpdateSorted(float dt)
{
    // m_fClock runs ahead of m_fConsumedTime by the time not yet simulated. It starts one step
    // ahead, so a first call with dt 0.12 sees a lag of 0.17, runs three steps and leaves about
    // 0.02 for the next call.
    m_fClock += dt;
    float lag = m_fClock - m_fConsumedTime;
    // After a long stall the excess is forgotten, not replayed: a lag of 1.05 becomes 0.25, which
    // is at most five steps.
    if (lag > SCENE_LAG_MAX) {
        m_fConsumedTime = m_fClock - SCENE_LAG_MAX;
        lag = SCENE_LAG_MAX;
    }
    while (lag >= SCENE_STEP) {
        lag -= SCENE_STEP;
        m_fConsumedTime += SCENE_STEP;
        RRenderable* next = nullptr;
        for (RRenderable* r = m_pSortedList; r; r = next) {
            next = r->m_pNext;
            if (!HasOwner(r))
                r->Update(SCENE_STEP);
            // Owned objects are not stepped here, but they are still removed and freed once the
            // hook reports them inactive.
            if (c_pIsActive && !c_pIsActive(r)) {
                RemoveSortedObject(r);
                delete r;
            }
        }
    }
}

void RScene::UpdateCamera()
{
    if (m_pCamera)
        m_pCamera->SyncPosition();
}

// ---------------------------------------------------------------------------
// Rendering

void RScene::AddToSort(RRenderable* object)
{
    if (m_nSorted >= SCENE_SORT_MAX)
        FatalError(-1, "m_nSorted >= SCENE_SORT_MAX", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    RVector3 position;
    // A renderable that is not an object keeps the default position, so such entries share one
    // depth and draw in list order among themselves.
    if (object->IsObject())
        position = static_cast<RObject*>(object)->GetPosition();
    const RVector3 eye = m_pCamera ? m_pCamera->GetWorldPosition() : RVector3();
    const RVector3 d = position - eye;
    m_aSortBuffer[m_nSorted].object = object;
    // The squared distance is enough for ordering. Fractions are cut off, so offsets of (1, 0, 0)
    // and (1.2, 0, 0) both give 1 and count as equal.
    m_aSortBuffer[m_nSorted].depth = static_cast<int32_t>(d.x * d.x + d.y * d.y + d.z * d.z);
    ++m_nSorted;
}

void RScene::Render(RViewport* viewport, RCamera* camera, uint32_t passes)
{
    m_pViewport = viewport;
    m_pCamera = camera;
    BEngine* engine = g_pEngine;
    if (engine) {
        engine->Begin3D(viewport);
        engine->ClearLights();
        for (RLightObject* light : m_aLights)
            if (light)
                engine->AddLight(light);
        engine->m_pBumpLight = m_pBumpLight;
        engine->SetAmbient(m_vAmbient);
        engine->SetCamera(camera);
    }
    if (REnviroHooks* env = REnviroHooks::Get())
        env->UpdateWaterPlane(camera);
    SendSceneMessage(this, SCENE_MSG_BEFORE_RENDER);

    if (passes & SCENE_PASS_FAR) {
        const bool overridden = m_fFarOverride > 0.0f && camera;
        float savedFar = 0.0f;
        if (overridden) {
            // The changed range is meant for the far list alone. The engine receives the camera
            // again after the change and after the restore, so the later lists use the usual
            // range.
            savedFar = camera->m_fFar;
            camera->SetRange(camera->m_fNear, m_fFarOverride);
            if (engine)
                engine->SetCamera(camera);
        }
        BeforeFarObjects(0);
        DrawList(m_pFarList, camera);
        AfterFarObjects(0);
        if (overridden) {
            camera->SetRange(camera->m_fNear, savedFar);
            if (engine)
                engine->SetCamera(camera);
        }
    }
    if (passes & SCENE_PASS_OBJECTS) {
        BeforeObjects(0);
        DrawList(m_pObjectList, camera);
        AfterObjects(0);
    }
    if (engine)
        engine->SetWorldTransform(RMatrix3(), RVector3());
    RTransform::ClearCurrent();
    if (passes & SCENE_PASS_LATE) {
        BeforeLateObjects();
        DrawList(m_pLateList, camera);
        AfterLateObjects();
    }
    if (passes & SCENE_PASS_SORTED) {
        m_nSorted = 0;
        BeforeSortedObjects();
        for (RRenderable* r = m_pSortedList; r; r = r->m_pNext)
            AddToSort(r);
        // Farther entries come first so that nearer effects blend over them; equal depths keep
        // their list order and do not swap places between frames.
        std::stable_sort(m_aSortBuffer, m_aSortBuffer + m_nSorted,
            [](const SortEntry& a, const SortEntry& b) { return a.depth > b.depth; });
        for (int32_t i = 0; i < m_nSorted; ++i)
            m_aSortBuffer[i].object->Draw(camera, nullptr);
        AfterSortedObjects();
    }
    SendSceneMessage(this, SCENE_MSG_AFTER_RENDER);
    if (engine)
        engine->End3D();
    if (g_pCmpsitr && viewport)
        g_pCmpsitr->MarkDirty(viewport->m_rRect);
}
