#pragma once

#include <cstdint>

#include "engine/RVector3.h"

class RCamera;
class RLightObject;
class RRenderable;
class RViewport;

constexpr int32_t SCENE_LIGHT_MAX = 8;
constexpr int32_t SCENE_SORT_MAX = 256;

// Render passes (Render's pass bits).
constexpr uint32_t SCENE_PASS_FAR = 0x1;
constexpr uint32_t SCENE_PASS_LATE = 0x2;
constexpr uint32_t SCENE_PASS_OBJECTS = 0x4;
constexpr uint32_t SCENE_PASS_SORTED = 0x8;

// Messages to the top handler around a render.
constexpr int32_t SCENE_MSG_BEFORE_RENDER = 1006001;
constexpr int32_t SCENE_MSG_AFTER_RENDER = 1006002;

// Fixed step of the sorted objects and the most lag one call catches up.
constexpr float SCENE_STEP = 0.05f;
constexpr float SCENE_LAG_MAX = 0.25f;

// What the sim draws every frame: up to eight lights, an ambient colour and
// four lists drawn in order (far objects, objects, late objects, then the
// depth-sorted transparent effects).
class RScene
{
public:
    struct SortEntry
    {
        RRenderable* object;
        int32_t depth;
    };

    RScene();
    virtual ~RScene(); // 0
    // Hooks around each list, empty here.
    virtual void BeforeFarObjects(int32_t); // 1
    virtual void AfterFarObjects(int32_t); // 2
    virtual void BeforeObjects(int32_t); // 3
    virtual void AfterObjects(int32_t); // 4
    virtual void BeforeLateObjects(); // 5
    virtual void AfterLateObjects(); // 6
    virtual void BeforeSortedObjects(); // 7
    virtual void AfterSortedObjects(); // 8

    RScene(const RScene&) = delete;
    RScene& operator=(const RScene&) = delete;

    void AddLight(RLightObject* light);
    void RemoveLight(RLightObject* light);
    bool HasLight(RLightObject* light) const;
    // Frees every slot whose light is not permanent (light flag 0x200).
    void ReleaseLights();
    void SetAmbient(const RVector3& ambient) { m_vAmbient = ambient; }
    void CopyLighting(const RScene& other);

    void AddFarObject(RRenderable* object);
    void RemoveFarObject(RRenderable* object);
    void DeleteFarObjects();
    void AddObject(RRenderable* object);
    void RemoveObject(RRenderable* object);
    void DeleteObjects();
    void AddLateObject(RRenderable* object);
    void RemoveLateObject(RRenderable* object);
    bool AddSortedObject(RRenderable* object);
    void RemoveSortedObject(RRenderable* object);
    // Deletes what the sorted list still holds (effects that had not played
    // out when the mission ends).
    void DeleteSortedObjects();

    void Update(float dt);
    void UpdateSorted(float dt);
    void UpdateCamera();
    void Render(RViewport* viewport, RCamera* camera, uint32_t passes);

    // The permanent-light test, for the light objects that exist.
    using LightIsPermanent = bool (*)(RLightObject* light);
    static LightIsPermanent c_pLightIsPermanent;
    // Where a sorted object learns its scene and reports its active flag
    // (particle emitters provide them).
    using SortedHook = void (*)(RRenderable* object, RScene* scene);
    using SortedActive = bool (*)(RRenderable* object);
    using SortedOwned = bool (*)(RRenderable* object);
    static SortedHook c_pSetScene;
    static SortedActive c_pIsActive;
    static SortedOwned c_pHasOwner;

    int32_t m_nFirstValue = 1;
    RViewport* m_pViewport = nullptr;
    RCamera* m_pCamera = nullptr;
    RLightObject* m_aLights[SCENE_LIGHT_MAX] = {};
    RLightObject* m_pBumpLight = nullptr;
    RVector3 m_vAmbient;
    RRenderable* m_pFarList = nullptr;
    RRenderable* m_pObjectList = nullptr;
    RRenderable* m_pLateList = nullptr;
    float m_fFarOverride = 0.0f;
    RRenderable* m_pSortedList = nullptr;
    int32_t m_nSortedCnt = 0;
    float m_fConsumedTime = 0.0f;
    int32_t m_nSecondValue = 0;
    float m_fClock = SCENE_STEP;
    SortEntry* m_aSortBuffer;
    int32_t m_nSorted = 0;

private:
    void AddToSort(RRenderable* object);
};
