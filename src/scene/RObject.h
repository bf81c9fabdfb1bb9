#pragma once

#include <cstdint>
#include <vector>

#include "engine/RMatrix3.h"
#include "engine/RVector3.h"
#include "engine/TPtrMgr.h"
#include "scene/RTransform.h"

class RCamera;
class RGeometry;
class RMaterial;
class RMaterialLibrary;
class RNode;
class SObjectBase;

// Object kinds.
enum ERObjectKind : int32_t {
    ROBJ_TRANSFORM = 0, // transform node, model root
    ROBJ_GEOMETRY = 1,
    ROBJ_LOD = 2,
    ROBJ_SWITCH = 3,
    ROBJ_DATA = 4, // never made: data nodes build no object
    ROBJ_CAMERA = 5,
    ROBJ_LIGHT = 6,
    ROBJ_FREE = 7, // placed by a plain position vector (sun, moon, flares)
};

// Object flags.
constexpr uint32_t ROBJ_FLAG_DRAW_GEOMETRY = 0x01;
constexpr uint32_t ROBJ_FLAG_NODE = 0x04;
constexpr uint32_t ROBJ_FLAG_VISIBLE = 0x08;
constexpr uint32_t ROBJ_FLAG_NOTIFY = 0x10;
// In the picture though it may be out of the watch's sight: a ship fading
// in or out, which its body keeps placed at any range.
constexpr uint32_t ROBJ_FLAG_IN_PICTURE = 0x20;
constexpr uint32_t ROBJ_FLAG_DRAWN = 0x40;
constexpr uint32_t ROBJ_FLAG_CULLED = 0x80;

// Attachment modes.
constexpr uint32_t ATTACH_PITCH = 0x01;
constexpr uint32_t ATTACH_HEADING = 0x02;
constexpr uint32_t ATTACH_ROLL = 0x04;
constexpr uint32_t ATTACH_RELATIVE = 0x08;
constexpr uint32_t ATTACH_LOOK_AT = 0x10;

// Render-object events (HandleEvent).
constexpr int32_t ROBJ_EVENT_DESTROYED = 8001;
constexpr int32_t ROBJ_EVENT_STOPPED = 8002;
constexpr int32_t ROBJ_EVENT_SPAWNED = 8003;
constexpr int32_t ROBJ_EVENT_MORPHED = 8004;
constexpr int32_t ROBJ_EVENT_LIGHT_WANTED = 8005;

// Messages to the top handler around an object with the notify flag.
constexpr int32_t ROBJ_MSG_BEFORE_DRAW = 1006005;
constexpr int32_t ROBJ_MSG_AFTER_DRAW = 1006006;

// Everything a scene list holds.
class RRenderable
{
public:
    RRenderable() = default;
    virtual ~RRenderable(); // 0
    virtual void Draw(RCamera* camera, struct RDeferredList* list); // 1
    virtual void Update(float dt); // 2
    virtual bool IsObject(); // 3

    RRenderable(const RRenderable&) = delete;
    RRenderable& operator=(const RRenderable&) = delete;

    // The next-link chains of scene lists and sibling lists: append clears
    // the appended item's link; unlink leaves an item outside the chain alone.
    static void AppendToChain(RRenderable** head, RRenderable* item);
    static bool UnlinkFromChain(RRenderable** head, RRenderable* item);

    const char* GetName() const { return m_sName; }
    void SetName(const char* name);

    int32_t m_nKind = 0;
    uint32_t m_uFlags = 0;
    char m_sName[32] = {};
    RRenderable* m_pNext = nullptr;
};

// Where the object follows another one.
struct RAttachment
{
    class RObject* target = nullptr;
    uint32_t mode = 0;
    RVector3 offset;
    RVector3 angleOffset;
};

// The geometries that asked to be drawn after the rest of their model,
// sorted by material.
struct RDeferredEntry
{
    RGeometry* geometry;
    class RObject* object;
    RMaterial* material;
};
struct RDeferredList
{
    std::vector<RDeferredEntry> entries;
};

// A node of an object tree: a model instance, a camera, a light, a sky body.
// It draws its geometry chain and its children, culls itself when it is a
// root, and may follow another object through its attachment.
class RObject : public RRenderable
{
public:
    explicit RObject(int32_t kind);
    RObject(int32_t kind, RGeometry* geometry, const TPtr<RMaterialLibrary>& library);
    RObject(RGeometry* geometry, const TPtr<RMaterialLibrary>& library, int32_t kind);
    ~RObject() override;

    void Draw(RCamera* camera, RDeferredList* list) override; // 1
    void Update(float dt) override; // 2
    bool IsObject() override; // 3
    virtual void BindParts(); // 4
    virtual void DrawAttached(RCamera* camera, RDeferredList* list); // 5
    virtual void SelectLights(); // 6
    virtual void SetWaterClip(); // 7
    virtual void HandleEvent(void* sender, int32_t id, intptr_t param); // 8

    void AddChild(RObject* child);
    void RemoveChild(RObject* child);
    void RelinkTransforms();
    void UpdateTransform(bool force);
    void UpdateChildTransforms(bool force);

    void SetPosition(const RVector3& position);
    const RVector3& GetPosition() const;
    const RVector3& GetWorldPosition() const;
    void SetMatrix(const RMatrix3& rotation);
    const RVector3& GetAngles() const;
    const RMatrix3& GetWorldMatrix() const;

    RObject* FindObject(const char* name);
    void SetSwitchMask(uint32_t mask);
    void GetBoundingBox(float out[6]) const;
    void SetAttachment(RObject* target, uint32_t mode);
    RAttachment* GetAttachment() const { return m_pAttachment; }
    void UpdateFromAttachment();
    void PlaceCamera(RCamera* camera, bool relative, float heading, float height, float distance);

    RObject* GetParent() const { return m_pParent; }
    RObject* GetFirstChild() const { return m_pFirstChild; }
    RObject* GetNextSibling() const { return static_cast<RObject*>(m_pNext); }
    RMaterialLibrary* GetMaterialLibrary() const { return m_spMatLib.Get(); }
    // The library's entry at index, else the default material.
    RMaterial* GetMaterial(int32_t index) const;

    // Process-wide values shared by every object.
    static float c_fLODScale;
    static bool c_bScreenPositions;

    TPtr<RMaterialLibrary> m_spMatLib;
    RGeometry* m_pGeometry = nullptr;
    float m_fRadius = 0.0f;
    RObject* m_pParent = nullptr;
    RObject* m_pFirstChild = nullptr;
    RNode* m_pNode = nullptr;
    TPtr<RNode> m_spModel;
    RAttachment* m_pAttachment = nullptr;
    RDeferredList* m_pDeferred = nullptr;
    // Kind 2: the LOD band; kind 3: switch value and child mask.
    float m_fLODNear = 0.0f;
    float m_fLODFar = 0.0f;
    uint32_t m_uSwitchValue = 0;
    uint32_t m_uSwitchMask = 0;
    RTransform* m_pTransform = nullptr;
    RVector3* m_pPosition = nullptr;
    int32_t m_nScreenX = 0;
    int32_t m_nScreenY = 0;
    SObjectBase* m_pOwner = nullptr;

protected:
    bool OwnsTransform() const
    {
        return m_nKind == ROBJ_TRANSFORM || m_nKind == ROBJ_CAMERA || m_nKind == ROBJ_LIGHT;
    }

private:
    void Init(int32_t kind, RGeometry* geometry);
    void DrawChildren(RCamera* camera, RDeferredList* list, uint32_t mask, bool masked);
    void DrawDeferredList();
    void TakeScreenPosition(RCamera* camera, bool drawnRoot);
};

// Sends a message to the top handler of the interface, when there is one.
void SendSceneMessage(void* sender, int32_t id);
