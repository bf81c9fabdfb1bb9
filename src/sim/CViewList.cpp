/*
 * Keeps the views sorted by priority and draws the enabled ones in that order, telling the top
 * handler before and after each. Views bound to modules are switched on and off by module
 * selection; unbound ones change only through EnableView.
 */
#include "sim/CViewList.h"

#include "scene/RScene.h"
#include "ui/IHandler.h"

#include <algorithm>

namespace {

void Announce(int32_t id, int32_t index)
{
    if (g_pTopHandler != nullptr)
        g_pTopHandler->DoMessage(0, id, index, 0);
}

} // namespace

int32_t CViewList::AddView(RViewport* viewport, RScene* scene, RCamera* camera, int32_t priority)
{
    // Inserts before the first higher priority, so equals keep their order of arrival: adding 2 to
    // 1, 2, 5 gives index 2. Views behind it move up one index.
    auto at = std::find_if(
        m_aViews.begin(), m_aViews.end(), [priority](const View& view) { return view.priority > priority; });
    at = m_aViews.insert(at, View { viewport, scene, camera, priority, true, {} });
    return static_cast<int32_t>(at - m_aViews.begin());
}

void CViewList::EnableView(int32_t index, bool enabled)
{
    if (index >= 0 && index < GetCount())
        m_aViews[index].enabled = enabled;
}

void CViewList::SetViewModules(int32_t index, std::vector<int32_t> modules)
{
    if (index >= 0 && index < GetCount())
        m_aViews[index].modules = std::move(modules);
}

void CViewList::OnModuleSelected(int32_t module)
{
    for (View& view : m_aViews)
        if (!view.modules.empty())
            view.enabled = std::find(view.modules.begin(), view.modules.end(), module) != view.modules.end();
}

int32_t CViewList::GetEnabledCount() const
{
    return static_cast<int32_t>(
        std::count_if(m_aViews.begin(), m_aViews.end(), [](const View& view) { return view.enabled; }));
}

const CViewList::View* CViewList::GetView(int32_t index) const
{
    return index >= 0 && index < GetCount() ? &m_aViews[index] : nullptr;
}

void CViewList::Render()
{
    for (size_t i = 0; i < m_aViews.size(); ++i) {
        const View& view = m_aViews[i];
        if (!view.enabled)
            continue;
        // The handler must not add views here: the vector may reallocate and leave the view
        // reference dangling. A view without a scene is still announced both times.
        Announce(VIEW_MSG_BEFORE, static_cast<int32_t>(i));
        if (view.scene != nullptr)
            view.scene->Render(view.viewport, view.camera,
                SCENE_PASS_FAR | SCENE_PASS_OBJECTS | SCENE_PASS_SORTED | SCENE_PASS_LATE);
        Announce(VIEW_MSG_AFTER, static_cast<int32_t>(i));
    }
}
