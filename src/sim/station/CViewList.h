#pragma once

#include <cstdint>

class RCamera;
class RScene;
class RViewport;

// Every pass is announced to the top handler with message 1005 before it
// is drawn and 1006 after (also when disabled and so not drawn), so that a
// station can lay its own state around its view.
constexpr int32_t VIEW_MSG_BEFORE = 1005;
constexpr int32_t VIEW_MSG_AFTER = 1006;

// One 3D view drawn each frame: a scene through a camera into a viewport.
// The list does not own the viewport, scene or camera.
struct SViewPass
{
    int32_t id;
    int32_t priority;
    RViewport* viewport;
    RScene* scene;
    RCamera* camera;
    int32_t enabled;
    SViewPass* next;
};

// The mission's 3D views in drawing order: the main view of the world
// (pass 0, made at start-up) and the passes stations add while they are
// open, such as a magnified view or a scene of a station's own model.
// Higher priorities are drawn first; a pass of the same priority as others
// goes after them. Ids count up from 0 and are never reused.
class CViewList
{
public:
    CViewList();
    virtual ~CViewList();

    CViewList(const CViewList&) = delete;
    CViewList& operator=(const CViewList&) = delete;

    // A new pass, enabled; its id.
    int32_t Add(RViewport* viewport, RScene* scene, RCamera* camera, int32_t priority);
    // False for an id not in the list.
    bool Remove(int32_t id);
    SViewPass* Find(int32_t id) const;
    // The pass, or null for an id not in the list.
    SViewPass* SetEnabled(int32_t id, bool enabled);
    int32_t CountEnabled() const;
    // Draws every enabled pass in order, each announced before and after.
    void Draw();

    SViewPass* GetHead() const { return m_pHead; }

private:
    SViewPass* m_pHead = nullptr;
    int32_t m_nNextId = 0;
};
