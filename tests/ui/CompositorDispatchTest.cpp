#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/UiScene.h"
#include "ui/IBevel.h"
#include "ui/ICmpsitr.h"
#include "ui/IImgOvly.h"
#include "ui/IRect.h"
#include "ui/IWindow.h"

namespace {

using kvtest::UiScene;

std::vector<std::string> g_aEvents;

std::string Pt(const UPoint& pt)
{
    return std::to_string(pt.x) + "," + std::to_string(pt.y);
}

// A handler that writes down the overlay and control events it gets.
class Listener : public IWindow
{
public:
    Listener(const char* name, const URect* bounds, uint32_t flags)
        : m_sName(name)
    {
        if (bounds != nullptr)
            Init(*bounds, flags | WINDOW_NO_BACKGROUND, UColor(0u), nullptr, 7, true);
    }
    void DoOverlayDown(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl) override
    {
        g_aEvents.push_back(m_sName + " down " + std::to_string(overlay->GetId()) + " at " + Pt(pt)
            + " button " + std::to_string(button));
        IWindow::DoOverlayDown(overlay, pt, button, shift, ctrl);
    }
    void DoOverlayUp(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl) override
    {
        g_aEvents.push_back(m_sName + " up " + std::to_string(overlay->GetId()) + " at " + Pt(pt));
        IWindow::DoOverlayUp(overlay, pt, button, shift, ctrl);
    }
    void DoOverlayHover(IOverlay* overlay, bool entering) override
    {
        g_aEvents.push_back(m_sName + (entering ? " enter " : " leave ") + std::to_string(overlay->GetId()));
    }
    void DoControlHover(IControl* control, bool entering) override
    {
        g_aEvents.push_back(
            m_sName + (entering ? " enter control " : " leave control ") + std::to_string(control->GetId()));
    }
    void DoMouseDown(const UPoint& pt, int32_t, bool, bool) override
    {
        g_aEvents.push_back(m_sName + " mouse down " + Pt(pt));
    }
    void DoDrawPrim(int32_t priority) override { g_aEvents.push_back("prim " + std::to_string(priority)); }
    void DoControlFocus(int32_t id) override
    {
        g_aEvents.push_back(m_sName + " focus " + std::to_string(id));
    }

    std::string m_sName;
};

IOverlay* Area(int32_t id, int32_t l, int32_t t, int32_t r, int32_t b, int32_t priority = 2)
{
    URect rect;
    rect.Set(l, t, r, b);
    IOverlay* overlay = new IOverlay(rect, priority, nullptr, true);
    overlay->SetId(id);
    g_pCmpsitr->AddOverlay(overlay);
    overlay->Show(true);
    return overlay;
}

std::vector<int32_t> LayerOrder()
{
    std::vector<int32_t> ids;
    for (ICmpsitr::Layer* layer = g_pCmpsitr->GetFirstLayer(); layer != nullptr; layer = layer->next)
        ids.push_back(layer->id);
    return ids;
}

class Dispatch : public testing::Test
{
protected:
    Dispatch() { g_aEvents.clear(); }
    UiScene m_ui;
};

} // namespace

TEST_F(Dispatch, LayersKeepFloatingAndModalWindowsOnTop)
{
    URect small;
    small.Set(100, 100, 300, 200);
    Listener a("a", &small, 0);
    Listener floating("f", &small, WINDOW_FLOATING);
    Listener b("b", &small, 0);
    // The floating layer stays above a plain layer made after it.
    EXPECT_EQ(LayerOrder(), (std::vector<int32_t> { 0, 1, 3, 2, LAYER_LAST }));
    EXPECT_EQ(g_pCmpsitr->GetCurrentLayer(), 3);
    a.BringToFront();
    EXPECT_EQ(LayerOrder(), (std::vector<int32_t> { 0, 3, 1, 2, LAYER_LAST }));

    // Under a modal window on top, other windows cannot come to the front.
    Listener modal("m", &small, WINDOW_MODAL | WINDOW_FLOATING);
    b.BringToFront();
    EXPECT_EQ(LayerOrder(), (std::vector<int32_t> { 0, 3, 1, 2, 4, LAYER_LAST }));
    EXPECT_EQ(g_pCmpsitr->GetCurrentLayer(), 4);
    floating.SendToBack();
    EXPECT_EQ(LayerOrder(), (std::vector<int32_t> { 0, 2, 3, 1, 4, LAYER_LAST }));

    // The fixed layers are never deleted; deleting the current one makes the
    // first current.
    g_pCmpsitr->DeleteLayer(LAYER_FIRST);
    g_pCmpsitr->DeleteLayer(LAYER_LAST);
    g_pCmpsitr->DeleteLayer(4);
    EXPECT_EQ(LayerOrder(), (std::vector<int32_t> { 0, 2, 3, 1, LAYER_LAST }));
    EXPECT_EQ(g_pCmpsitr->GetCurrentLayer(), LAYER_FIRST);
    modal.m_nLayer = 0; // its layer is gone already
}

TEST_F(Dispatch, PrioritiesOrderDrawingAroundTheViewsAndHitTesting)
{
    Listener owner("h", nullptr, 0);
    g_pCmpsitr->SetLayerHandler(LAYER_FIRST, &owner);
    const UColor c(255, 255, 255, 255);
    URect r;
    r.Set(0, 0, 50, 50);
    // Added in this order; drawn lowest priority first, the later of equals on top.
    IRect under(r, UColor(1, 0, 0, 255), 0, false, nullptr);
    IRect over(r, UColor(2, 0, 0, 255), 1, false, nullptr);
    IRect first(r, UColor(3, 0, 0, 255), 5, false, nullptr);
    IRect second(r, UColor(4, 0, 0, 255), 5, false, nullptr);
    IPrimOvly prim(r, -5, &owner, nullptr);
    IRect low(r, UColor(5, 0, 0, 255), -6, false, nullptr);
    IRect high(r, UColor(6, 0, 0, 255), -4, false, nullptr);
    for (IOverlay* o : std::vector<IOverlay*> { &under, &over, &first, &second, &prim, &low, &high }) {
        g_pCmpsitr->AddOverlay(o);
        o->Show(true);
    }
    first.SetId(1);
    second.SetId(2);
    m_ui.Log().clear();
    g_pCmpsitr->DrawBackground();
    std::vector<std::string> fills;
    for (const std::string& line : m_ui.Lines("rect"))
        fills.push_back(line.substr(15, 9));
    EXPECT_EQ(fills, (std::vector<std::string> { "#ff050000", "#ff060000", "#ff010000" }));
    EXPECT_EQ(g_aEvents, (std::vector<std::string> { "prim -5" }));
    m_ui.Log().clear();
    g_pCmpsitr->DrawForeground();
    fills.clear();
    for (const std::string& line : m_ui.Lines("rect"))
        fills.push_back(line.substr(15, 9));
    EXPECT_EQ(fills, (std::vector<std::string> { "#ff020000", "#ff030000", "#ff040000" }));

    // The one drawn on top is hit first.
    g_aEvents.clear();
    g_pCmpsitr->DoMouseDown(UPoint { 10, 10 }, 0, false, false);
    EXPECT_EQ(g_aEvents, (std::vector<std::string> { "h down 2 at 10,10 button 0" }));
    g_pCmpsitr->SetLayerHandler(LAYER_FIRST, nullptr);
}

TEST_F(Dispatch, CaptureModalLayersAndFocusDecideWhereThePressGoes)
{
    Listener base("base", nullptr, 0);
    base.Push(false);
    g_pCmpsitr->SetLayerHandler(LAYER_FIRST, &base);
    IOverlay* below = Area(1, 0, 0, 800, 600);
    URect bounds;
    bounds.Set(100, 100, 300, 200);
    Listener window("win", &bounds, 0);
    IOverlay* inside = Area(2, 10, 10, 50, 50);

    // Window overlays get their own layer's coordinates.
    g_pCmpsitr->DoMouseDown(UPoint { 120, 130 }, 1, false, false);
    g_pCmpsitr->DoMouseDown(UPoint { 500, 500 }, 0, false, false);
    EXPECT_EQ(g_aEvents,
        (std::vector<std::string> { "win down 2 at 20,30 button 1", "base down 1 at 500,500 button 0" }));

    // A captured overlay gets every press, wherever it is.
    g_aEvents.clear();
    g_pCmpsitr->CaptureMouse(inside);
    g_pCmpsitr->DoMouseDown(UPoint { 700, 10 }, 0, false, false);
    g_pCmpsitr->ReleaseCapture();
    EXPECT_EQ(g_aEvents, (std::vector<std::string> { "win down 2 at 600,-90 button 0" }));

    // A modal window keeps presses outside its overlays from the layers below.
    g_aEvents.clear();
    window.m_nFlags |= WINDOW_MODAL;
    g_pCmpsitr->DoMouseDown(UPoint { 500, 500 }, 0, false, false);
    EXPECT_TRUE(g_aEvents.empty());
    window.m_nFlags &= ~WINDOW_MODAL;

    // A press on nothing takes the focus away before the handler hears of it.
    IControl control(9);
    window.AddControl(&control);
    control.SetFocus(true);
    below->Show(false);
    g_aEvents.clear();
    g_pCmpsitr->DoMouseDown(UPoint { 500, 500 }, 0, false, false);
    EXPECT_EQ(g_pFocusControl, nullptr);
    EXPECT_EQ(g_aEvents, (std::vector<std::string> { "win focus 9" }));

    // A captured control gets the press in the topmost layer holding any of
    // its overlays, hit or not.
    URect far;
    far.Set(150, 0, 160, 10);
    IOverlay* owned = new IOverlay(far, 2, &control, true);
    g_pCmpsitr->SetCurrentLayer(window.GetLayer());
    g_pCmpsitr->AddOverlay(owned);
    control.AddOverlay(owned);
    control.Show(false);
    owned->SetId(3);
    g_aEvents.clear();
    g_pCmpsitr->CaptureControl(&control);
    g_pCmpsitr->DoMouseDown(UPoint { 400, 400 }, 0, false, false);
    g_pCmpsitr->ReleaseCapture();
    // The control is hidden, so the overlay reports to its layer's window.
    EXPECT_EQ(g_aEvents, (std::vector<std::string> { "win down 3 at 300,300 button 0" }));
    window.RemoveControl(&control);
    delete below;
    delete inside;
    g_pCmpsitr->SetLayerHandler(LAYER_FIRST, nullptr);
}

TEST_F(Dispatch, HoverFollowsThePointerAcrossOverlaysAndControls)
{
    Listener base("base", nullptr, 0);
    base.Push(false);
    IOverlay* plain = Area(1, 0, 0, 100, 100);
    plain->m_pHandler = &base;
    IControl control(5);
    base.AddControl(&control);
    IOverlay* owned = Area(2, 200, 0, 300, 100);
    control.AddOverlay(owned);

    // The empty top layer, walked first, ends a plain overlay's hover on
    // every move before the first layer starts it again; a hovered control
    // is left alone by it and ends only when another element is entered.
    const struct
    {
        UPoint at;
        std::vector<std::string> events;
    } steps[] = {
        { { 50, 50 }, { "base enter 1" } },
        { { 60, 50 }, { "base leave 1", "base enter 1" } },
        { { 250, 50 }, { "base leave 1", "base enter control 5" } },
        { { 260, 50 }, {} },
        { { 500, 500 }, {} },
        { { 50, 50 }, { "base leave control 5", "base enter 1" } },
    };
    for (const auto& step : steps) {
        g_aEvents.clear();
        g_pCmpsitr->DoMouseMove(step.at, false, false);
        EXPECT_EQ(g_aEvents, step.events) << Pt(step.at);
    }
    EXPECT_EQ(ICmpsitr::GetHoverControl(), nullptr);
    // Deleting what the pointer is over leaves no dangling hover.
    delete plain;
    EXPECT_EQ(ICmpsitr::GetHoverOverlay(), nullptr);
    EXPECT_EQ(ICmpsitr::GetMouseOverOverlay(), nullptr);
    base.RemoveControl(&control);
}

TEST_F(Dispatch, AWindowIsDraggedByItsOverlayAndStaysOnTheScreen)
{
    URect bounds;
    bounds.Set(100, 100, 300, 200);
    Listener window("win", &bounds, WINDOW_DRAG);
    window.Push(false);
    IOverlay* bar = Area(7, 0, 0, 200, 20); // the title bar, the window's drag overlay
    g_pCmpsitr->DoMouseDown(UPoint { 110, 105 }, 0, false, false);
    // Far to the left: the window stops at the edge.
    g_pCmpsitr->DoMouseMove(UPoint { 0, 105 }, false, false);
    URect now;
    window.GetBounds(now);
    EXPECT_EQ(now.left, 0);
    EXPECT_EQ(now.top, 100);
    EXPECT_EQ(g_pCmpsitr->FindLayer(window.GetLayer())->offsetX, 0);
    // Back to the right it follows at once.
    g_pCmpsitr->DoMouseMove(UPoint { 30, 125 }, false, false);
    g_pCmpsitr->DoMouseUp(UPoint { 30, 125 }, 0, false, false);
    window.GetBounds(now);
    EXPECT_EQ(now.left, 30);
    EXPECT_EQ(now.top, 120);
    EXPECT_EQ(g_pCmpsitr->GetCapturedOverlay(), nullptr);
    EXPECT_FALSE(window.GetFlags() & WINDOW_DRAGGING);
    delete bar;
}

TEST_F(Dispatch, CursorSetsChooseTheCursorImage)
{
    BImage* arrow = kvtest::MakeImage(16, 16, PIXFMT_A8R8G8B8);
    BImage* sheet = kvtest::MakeImage(64, 32, PIXFMT_A8R8G8B8);
    // Before a cursor exists, cursor calls do nothing.
    ICmpsitr::ShowCursor(true);
    ICmpsitr::SelectCursorSet(nullptr);
    ICmpsitr::CreateCursor(arrow, 1, 1, nullptr);
    ASSERT_NE(ICmpsitr::GetCursorOverlay(), nullptr);
    ICmpsitr::MoveCursor(UPoint { 400, 300 }, false, false);
    EXPECT_EQ(Pt(UPoint {
                  ICmpsitr::GetCursorOverlay()->Bounds().left, ICmpsitr::GetCursorOverlay()->Bounds().top }),
        "399,299");

    ICmpsitr::CursorSet set;
    set.image = sheet;
    ICmpsitr::Cursor cursors[2];
    cursors[0].m_spImage = sheet;
    cursors[0].uv.Set(0, 0, 32, 16);
    cursors[0].hotX = 4;
    cursors[0].rotate90 = true;
    cursors[1].m_spImage = sheet;
    cursors[1].uv.Set(32, 0, 64, 32);
    set.cursors = cursors;
    set.count = 2;
    ICmpsitr::SelectCursorSet(&set);
    ICmpsitr::SelectCursor(0);
    int32_t w = 0, h = 0;
    ICmpsitr::GetCursorSize(&w, &h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 32);
    EXPECT_EQ(ICmpsitr::GetCursorOverlay()->Bounds().left, 396);
    // An index past the set changes nothing; -1 is the default arrow.
    ICmpsitr::SelectCursor(2);
    ICmpsitr::GetCursorSize(&w, &h);
    EXPECT_EQ(w, 16);
    ICmpsitr::SelectCursor(-1);
    EXPECT_EQ(ICmpsitr::GetCursorOverlay()->GetImage(), arrow);

    // Saved and applied again, a cursor comes back as it was.
    ICmpsitr::SelectCursor(1);
    ICmpsitr::Cursor saved;
    ICmpsitr::SaveCursor(saved);
    EXPECT_EQ(saved.uv.left, 32);
    EXPECT_EQ(saved.uv.right, 64);
    ICmpsitr::SelectCursorSet(nullptr);
    ICmpsitr::ApplyCursor(saved);
    ICmpsitr::GetCursorSize(&w, &h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);
    ICmpsitr::RemoveCursor(true);
    EXPECT_EQ(ICmpsitr::GetCursorOverlay(), nullptr);
    EXPECT_FALSE(ICmpsitr::IsCursorEnabled());
}
