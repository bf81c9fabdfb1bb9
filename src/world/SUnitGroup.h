#pragma once

#include "engine/RVector3.h"
#include "world/SGeoPosition.h"

#include <cstdint>

class AIObject;
class PFile;
class SObject;
class SPlot;
class SUnit;

// Group flag bits.
enum : uint32_t {
    GROUP_FLAG_NO_AI = 0x01,
    GROUP_FLAG_ISOLATED = 0x10,
    GROUP_FLAG_GROUP_NEAR = 0x20,
    GROUP_FLAG_ENEMY_NEAR = 0x40,
    GROUP_FLAG_PLAYER_NEAR = 0x80,
    GROUP_FLAG_PLAYER = 0x100,
    GROUP_FLAG_GROUP_MOVEMENT = 0x200,
    GROUP_FLAG_POSITION_SET = 0x400,
    GROUP_FLAG_SPEED_TAKEN = 0x800,
    GROUP_FLAG_COURSE_TAKEN = 0x1000,
    GROUP_FLAG_REMOVE = 0x2000,
    GROUP_FLAG_REMOVING = 0x4000,
};

// Units that sail or fly together under one commander; groups form trees.
class SUnitGroup
{
public:
    SUnitGroup();
    SUnitGroup(int32_t category, const char* name, int32_t id, int32_t side, bool bCreatePlot);
    SUnitGroup(const SUnitGroup& other);
    SUnitGroup& operator=(const SUnitGroup&) = delete;

    virtual ~SUnitGroup();
    virtual void HandleEvent(void* sender, uint32_t id, intptr_t data);
    virtual void SendEventToUnits(void* sender, uint32_t id, intptr_t data);
    virtual void SendToUnits(void* sender, uint32_t id, intptr_t data);
    virtual int Load(PFile* file);
    virtual int Save(PFile* file);

    SUnitGroup* Clone();
    void AddUnit(SUnit* unit, bool bFirst);
    void RemoveUnit(SUnit* unit);
    SUnit* GetUnitAt(int n) const;
    void AddChildGroup(SUnitGroup* child);
    void RemoveChildGroup(SUnitGroup* child);
    void AppendAlignSibling(SUnitGroup* group);
    void RemoveAlignSibling(SUnitGroup* group);
    SUnitGroup* GetTopGroup();
    bool IsTopGroupMoving();
    bool Contains(const SUnit* unit) const;
    int CountLiveUnits() const;
    int32_t GetAlignment() const;
    int32_t GetFriendlyAlignment() const;
    // The walk: own members, then the members of each direct child.
    SUnit* GetFirstUnit(SUnit*& unitCursor, SUnitGroup*& groupCursor);
    SUnit* GetNextUnit(SUnit*& unitCursor, SUnitGroup*& groupCursor);
    void UpdateLocal();
    SUnitGroup* FindFlaggedGroup();
    void EnterUnitsInto(SUnitGroup* target);

    // Course and speed of the whole tree, kept on the root.
    float GetCourse();
    float GetSpeed();
    void SetCourse(float course);
    void SetSpeed(float speed);
    void UpdateVelocity();
    // The root's reference position, advanced to now.
    const SGeoPosition& GetPosition();
    void SetPosition(const SGeoPosition& position, bool bForce);

    // The periodic tasks the world runs on top-level groups.
    void Refresh();
    void UpdateNearbyGroups();
    void SetGroupMovement(bool bGroup);
    void UpdateEverySecond();
    void UpdateSpeedLimit(float dt);
    void UpdateUnitsFast(float dt);
    void UpdateAI(float dt);
    void StepEveryStep();
    void CheckCollisions();

    // How deep a unit may be and still count as at the surface: a
    // submarine's periscope depth, 25 m for everything else.
    static float GetSurfaceDepth(SUnit* unit);
    static bool IsUnitAtPeriscopeDepth(SUnit* unit);

    // The aircraft bodies live in a higher layer: it registers how one tells
    // whether it is bound to an airstrip (such an aircraft keeps its group out
    // of group movement). Without it no body is. A submarine body tells its
    // periscope depth itself (SObject::GetMaxPeriscopeDepth).
    using AirstripQuery = bool (*)(SObject* body);
    static void SetAirstripQuery(AirstripQuery fn);

    int32_t GetID() const { return m_nID; }
    int32_t GetSide() const { return m_nSide; }
    uint32_t GetFlags() const { return m_uFlags; }
    void SetFlags(uint32_t f) { m_uFlags |= f; }
    void ClearFlags(uint32_t f) { m_uFlags &= ~f; }
    SUnitGroup* GetParent() const { return m_pParent; }
    void SetParent(SUnitGroup* p) { m_pParent = p; }
    SUnitGroup* GetFirstChild() const { return m_pFirstChild; }
    SUnitGroup* GetNextSibling() const { return m_pNextSibling; }
    SUnitGroup* GetAlignSibling() const { return m_pAlignSibling; }
    SUnit* GetFirstMember() const { return m_pFirstUnit; }
    SPlot* GetPlot() const { return m_pPlot; }
    AIObject* GetCommander() const { return m_pCommander; }
    void SetCommander(AIObject* c) { m_pCommander = c; }
    SUnit* GetCommandUnit() const { return m_pCommandUnit; }
    void SetCommandUnit(SUnit* u) { m_pCommandUnit = u; }
    float GetDelayedEntryTime() const { return m_fEntryTime; }
    void SetDelayedEntryTime(float t) { m_fEntryTime = t; }
    float GetDelayedEntryInterval() const { return m_fEntryInterval; }
    void SetDelayedEntryInterval(float t) { m_fEntryInterval = t; }
    SUnitGroup* GetDelayedLink() const { return m_pDelayedLink; }
    void SetDelayedLink(SUnitGroup* g) { m_pDelayedLink = g; }
    int GetUnitCount() const { return m_nUnitCnt; }
    void SetDirty() { m_bDirty = true; }

public:
    int32_t m_nCategory = 0;
    char m_szName[64] = { 0 };
    int32_t m_nID = 0;
    uint32_t m_uFlags = 0;
    SUnit* m_pFirstUnit = nullptr;
    SUnitGroup* m_pFirstChild = nullptr;
    SUnitGroup* m_pNextSibling = nullptr;
    SUnitGroup* m_pParent = nullptr;
    int32_t m_nSide = 0;
    SUnitGroup* m_pAlignSibling = nullptr;
    AIObject* m_pCommander = nullptr;
    SUnit* m_pCommandUnit = nullptr;
    float m_fEntryTime = 0.0f;
    float m_fEntryInterval = 0.0f;
    SUnitGroup* m_pDelayedLink = nullptr;
    bool m_bDirty = true;
    SGeoPosition m_centroid;
    float m_fRadius = 0.0f;
    float m_fDetectionRange = 0.0f;
    int32_t m_nUnitCnt = 0;
    SPlot* m_pPlot = nullptr;
    SGeoPosition m_refPos;
    RVector3 m_vVelocity;
    float m_fCourse = 0.0f;
    float m_fOrderedSpeed = 0.0f;
    float m_fSpeed = 0.0f;
    float m_fTopSpeed = 0.0f;
    float m_fLastPositionTime = -10.0f;
    SUnit* m_pSlowestUnit = nullptr;

private:
    // The periodic tasks belong to the root of a tree.
    void RequireTop() const;
    float GetAdvanceInterval() const;
    // Carries one member to the reference position plus its station.
    void PlaceMember(SUnit* unit);
    // Block reading (SUnitGroupSave.cpp): depth counts the nesting levels,
    // siblings the groups already read before this one at the same level.
    int LoadBlock(PFile* file, int depth, int siblings);
    // Forgets what a refused block left: links into the world are dropped,
    // what the block made is deleted.
    void DiscardLoaded();
};
