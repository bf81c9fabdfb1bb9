/*
 * Checks CViewList, a linked list of view passes kept in drawing order, by adding, switching,
 * finding and removing passes and comparing ids. The fixture installs its own handler as the
 * global top handler, so drawing the list sends each pass's before and after messages into a log
 * of strings. That handler also looks at the shared scene between the two messages to tell whether
 * the pass was drawn. Expected logs therefore check drawing order, announcements and drawing
 * together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/RCamera.h"
#include "scene/RScene.h"
#include "scene/RViewport.h"
#include "sim/station/CViewList.h"
#include "support/UiScene.h"
#include "ui/IHandler.h"

namespace {

using Log = std::vector<std::string>;

// The top handler: writes down each announcement, and after each pass
// whether the pass's scene was drawn through its viewport.
class Announcements : public IHandler
{
public:
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t) override
    {
        if ((id == VIEW_MSG_BEFORE || id == VIEW_MSG_AFTER) && source != m_source)
            m_log.push_back("wrong source");
        if (id == VIEW_MSG_BEFORE) {
            // All passes share one scene. Without this reset, a viewport left by an earlier pass
            // would make a pass that was not drawn read "drawn" in its after message.
            m_scene->m_pViewport = nullptr;
            m_log.push_back("before " + std::to_string(param));
        } else if (id == VIEW_MSG_AFTER) {
            m_log.push_back(
                "after " + std::to_string(param) + (m_scene->m_pViewport != nullptr ? " drawn" : ""));
        }
    }
    intptr_t m_source = 0;
    RScene* m_scene = nullptr;
    Log m_log;
};

class ViewList : public testing::Test
{
protected:
    ViewList()
    {
        m_top.m_scene = &m_scene;
        m_top.m_source = reinterpret_cast<intptr_t>(&m_list);
        // The top handler is global, so the old one is kept here and put back in the destructor;
        // otherwise the next test would send messages to a destroyed object.
        m_saved = g_pTopHandler;
        g_pTopHandler = &m_top;
    }
    ~ViewList() override { g_pTopHandler = m_saved; }
    Log Draw()
    {
        m_top.m_log.clear();
        m_list.Draw();
        return m_top.m_log;
    }
    std::vector<int32_t> Order() const
    {
        std::vector<int32_t> ids;
        for (const SViewPass* pass = m_list.GetHead(); pass != nullptr; pass = pass->next)
            ids.push_back(pass->id);
        return ids;
    }

    kvtest::UiScene m_ui;
    RScene m_scene;
    RViewport m_viewport { URect { 0, 0, 800, 600 } };
    RCamera m_camera;
    Announcements m_top;
    IHandler* m_saved = nullptr;
    CViewList m_list;
};

TEST_F(ViewList, HigherPrioritiesDrawFirstAndEqualOnesInTheOrderAdded)
{
    // Ids are given by order of adding, from 0. In the third row priority 7 belongs to id 3, the
    // threes to ids 1, 2 and 5, and the two of -1 to ids 0 and 4, which gives 3, 1, 2, 5, 0, 4.
    const struct
    {
        std::vector<int32_t> priorities;
        std::vector<int32_t> order;
    } cases[] = {
        { { 0, 5, 0 }, { 1, 0, 2 } },
        { { 0, 0, 0 }, { 0, 1, 2 } },
        { { -1, 3, 3, 7, -1, 3 }, { 3, 1, 2, 5, 0, 4 } },
        { { 2, 1, 0 }, { 0, 1, 2 } },
    };
    for (const auto& c : cases) {
        CViewList list;
        for (int32_t priority : c.priorities)
            list.Add(&m_viewport, &m_scene, &m_camera, priority);
        std::vector<int32_t> ids;
        for (const SViewPass* pass = list.GetHead(); pass != nullptr; pass = pass->next)
            ids.push_back(pass->id);
        EXPECT_EQ(ids, c.order);
    }
    // Ids count on and are never given twice.
    EXPECT_EQ(m_list.Add(&m_viewport, &m_scene, &m_camera, 0), 0);
    EXPECT_EQ(m_list.Add(&m_viewport, &m_scene, &m_camera, 5), 1);
    EXPECT_TRUE(m_list.Remove(1));
    // Id 1 has just been freed, yet the next pass gets 2, so an id held from a removed pass can't
    // come to mean another one.
    EXPECT_EQ(m_list.Add(&m_viewport, &m_scene, &m_camera, 5), 2);
}

TEST_F(ViewList, ADisabledPassIsAnnouncedButNotDrawn)
{
    m_list.Add(&m_viewport, &m_scene, &m_camera, 0);
    m_list.Add(&m_viewport, &m_scene, &m_camera, 5);
    m_list.Add(&m_viewport, &m_scene, &m_camera, 0);
    EXPECT_EQ(Draw(),
        (Log { "before 1", "after 1 drawn", "before 0", "after 0 drawn", "before 2", "after 2 drawn" }));
    ASSERT_NE(m_list.SetEnabled(0, false), nullptr);
    EXPECT_EQ(m_list.CountEnabled(), 2);
    EXPECT_EQ(
        Draw(), (Log { "before 1", "after 1 drawn", "before 0", "after 0", "before 2", "after 2 drawn" }));
    // Disabling leaves the pass in the list, where Find still reaches it and its place in the
    // order is kept.
    EXPECT_EQ(m_list.Find(0)->enabled, 0);
    m_list.SetEnabled(0, true);
    EXPECT_EQ(m_list.CountEnabled(), 3);
    // A pass without a scene has nothing to draw.
    m_list.Find(2)->scene = nullptr;
    m_top.m_log.clear();
    m_list.Draw();
    // Id 2 was added last at the lowest priority, so its after message ends the log.
    EXPECT_EQ(m_top.m_log.back(), "after 2");
}

TEST_F(ViewList, UnknownIdsChangeNothing)
{
    m_list.Add(&m_viewport, &m_scene, &m_camera, 0);
    m_list.Add(&m_viewport, &m_scene, &m_camera, 1);
    EXPECT_FALSE(m_list.Remove(7));
    EXPECT_EQ(m_list.SetEnabled(7, false), nullptr);
    EXPECT_EQ(m_list.Find(7), nullptr);
    EXPECT_EQ(Order(), (std::vector<int32_t> { 1, 0 }));
    EXPECT_EQ(m_list.CountEnabled(), 2);
    EXPECT_TRUE(m_list.Remove(1));
    EXPECT_FALSE(m_list.Remove(1));
    EXPECT_EQ(Order(), (std::vector<int32_t> { 0 }));
    EXPECT_EQ(Draw(), (Log { "before 0", "after 0 drawn" }));
}

} // namespace
