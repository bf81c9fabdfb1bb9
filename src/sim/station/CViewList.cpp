/*
 * Keeps the views in a singly linked list that Add holds in drawing order, so Draw only has to
 * walk it. The list owns its SViewPass nodes and deletes them in Remove and the destructor; other
 * calls find a pass by its id.
 */
#include "sim/station/CViewList.h"

#include "scene/RScene.h"
#include "ui/IHandler.h"

namespace {

constexpr uint32_t ALL_PASSES = SCENE_PASS_FAR | SCENE_PASS_LATE | SCENE_PASS_OBJECTS | SCENE_PASS_SORTED;

} // namespace

CViewList::CViewList() = default;

CViewList::~CViewList()
{
    while (m_pHead != nullptr) {
        SViewPass* pass = m_pHead;
        m_pHead = pass->next;
        delete pass;
    }
}

int32_t CViewList::Add(RViewport* viewport, RScene* scene, RCamera* camera, int32_t priority)
{
    auto* pass = new SViewPass { m_nNextId++, priority, viewport, scene, camera, 1, nullptr };
    // Strictly greater, so a pass equal to the head goes behind it.
    if (m_pHead == nullptr || priority > m_pHead->priority) {
        pass->next = m_pHead;
        m_pHead = pass;
        return pass->id;
    }
    SViewPass* at = m_pHead;
    // Stops behind the last pass of equal or higher priority: adding 3 to 5, 3, 1 gives 5, 3, 3, 1
    // with the new one third.
    while (at->next != nullptr && at->next->priority >= priority)
        at = at->next;
    pass->next = at->next;
    at->next = pass;
    return pass->id;
}

bool CViewList::Remove(int32_t id)
{
    // Walking the links instead of the nodes lets the head be unlinked like any other pass.
    for (SViewPass** link = &m_pHead; *link != nullptr; link = &(*link)->next) {
        if ((*link)->id == id) {
            SViewPass* pass = *link;
            *link = pass->next;
            delete pass;
            return true;
        }
    }
    return false;
}

SViewPass* CViewList::Find(int32_t id) const
{
    for (SViewPass* pass = m_pHead; pass != nullptr; pass = pass->next)
        if (pass->id == id)
            return pass;
    return nullptr;
}

SViewPass* CViewList::SetEnabled(int32_t id, bool enabled)
{
    SViewPass* pass = Find(id);
    if (pass != nullptr)
        pass->enabled = enabled ? 1 : 0;
    return pass;
}

int32_t CViewList::CountEnabled() const
{
    int32_t count = 0;
    for (const SViewPass* pass = m_pHead; pass != nullptr; pass = pass->next)
        if (pass->enabled != 0)
            ++count;
    return count;
}

void CViewList::Draw()
{
    const intptr_t source = reinterpret_cast<intptr_t>(this);
    // Enabled is read after the first message, so a handler can still switch the pass for this
    // frame. The pass must stay in the list until the second message returns, since its next is
    // read afterwards.
    for (SViewPass* pass = m_pHead; pass != nullptr; pass = pass->next) {
        if (g_pTopHandler != nullptr)
            g_pTopHandler->DoMessage(source, VIEW_MSG_BEFORE, pass->id, 0);
        if (pass->enabled != 0 && pass->scene != nullptr)
            pass->scene->Render(pass->viewport, pass->camera, ALL_PASSES);
        if (g_pTopHandler != nullptr)
            g_pTopHandler->DoMessage(source, VIEW_MSG_AFTER, pass->id, 0);
    }
}
