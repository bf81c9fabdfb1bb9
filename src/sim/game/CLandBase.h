#pragma once

#include "engine/TPtrMgr.h"
#include "world/SBase.h"

class PFile;
class RMaterialLibrary;
class RNode;
class RObject;
class UProfile;

// Kinds of land base.
constexpr uint32_t BASE_KIND_OTHER = 0;
constexpr uint32_t BASE_KIND_PORT = 1;
constexpr uint32_t BASE_KIND_NAVAL = 2;
constexpr uint32_t BASE_KIND_UBOAT = 3;
constexpr uint32_t BASE_KIND_HOME = 4; // the base the player returns to

// The game's land base (harbour, naval base, U-boat base), filled from a
// BASE%d section of Common/Bases.ini or of the scenario. Its model is loaded
// only while the camera is near; then it has a fixed body for collisions.
class CLandBase : public SBase
{
public:
    // homeBase: the name of the base the mission's return objective names
    // (null or empty for none); a base of that name is the home base.
    explicit CLandBase(const char* homeBase = nullptr);
    ~CLandBase() override;

    // The model, its render object and the body; the render object (null
    // when the model did not load).
    RObject* CreateRenderObject();
    // Drops the model and its render object; the body stays, since units
    // near the quays may still hold it as their contact.
    void ReleaseRenderObject();
    // The render object follows the body.
    void SyncRenderObject();
    // Reads Name, Location, Orientation, NameLeft, Type, Size, Alignment and
    // Model of the section; always true.
    bool LoadFromProfile(UProfile& profile, const char* section);

    // The engine's slots for the render object.
    int LoadModel() override { return CreateRenderObject() ? 1 : 0; }
    void ReleaseModel() override { ReleaseRenderObject(); }
    // From a saved game: the base, then its model.
    int Load(PFile* file) override;

    bool IsNameLeft() const { return m_bNameLeft; }
    const TPtr<RNode>& GetModelNode() const { return m_spModel; }

private:
    TPtr<RNode> m_spModel;
    TPtr<RMaterialLibrary> m_spMatLib;
    bool m_bNameLeft = false;
    char m_szHomeBase[64] = { 0 };
};
