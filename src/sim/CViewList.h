#pragma once

#include <cstdint>
#include <vector>

class RCamera;
class RScene;
class RViewport;

// The 3D views drawn each frame, in priority order. Every enabled view is
// announced to the top handler with message 1005 before it is drawn and 1006
// after, so a station can lay its own state around its view.
constexpr int32_t VIEW_MSG_BEFORE = 1005;
constexpr int32_t VIEW_MSG_AFTER = 1006;

class CViewList
{
public:
    struct View
    {
        RViewport* viewport;
        RScene* scene;
        RCamera* camera;
        int32_t priority;
        bool enabled;
        // The modules the view is shown with; empty: every module.
        std::vector<int32_t> modules;
    };

    // A new view, enabled, kept in priority order (lowest first); its index.
    int32_t AddView(RViewport* viewport, RScene* scene, RCamera* camera, int32_t priority);
    void EnableView(int32_t index, bool enabled);
    // Shows the view only with these modules.
    void SetViewModules(int32_t index, std::vector<int32_t> modules);
    // A module was selected: views bound to modules follow it.
    void OnModuleSelected(int32_t module);
    int32_t GetEnabledCount() const;
    int32_t GetCount() const { return static_cast<int32_t>(m_aViews.size()); }
    const View* GetView(int32_t index) const;
    // Draws every enabled view.
    void Render();

private:
    std::vector<View> m_aViews;
};
