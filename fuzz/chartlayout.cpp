// Chart layouts: the input is a layout file whose [MAP] section makes a chart
// view and whose [THUMB] section its overview thumbnail (areas, pictures,
// insets, colours). On the null device the chart goes through its levels,
// the thumbnail is dragged, every pass is drawn and both are deleted again.
#include <cstdint>
#include <filesystem>
#include <string>

#include "charts/CChartView.h"
#include "charts/CMapOverlay.h"
#include "charts/CWayPtOvly.h"
#include "charts/MAPTHUMBNAIL.h"
#include "engine/UFileProfile.h"
#include "support/FuzzBlock.h"
#include "support/FuzzScreen.h"
#include "ui/IImgOvly.h"
#include "world/SEnviroMgr.h"

namespace {

struct Setup
{
    Setup()
        : home("chartlayout")
    {
        FuzzWriteFile(home.folder / "A.tga", FuzzTarga(16, 16));
        FuzzWriteFile(home.folder / "WayPtIcons.tga", FuzzTarga(22, 11));
        FuzzInterfaceGlobals(home.path);
    }
    FuzzFolder home;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    // The preprocessor's includes would read other files; the layout stands alone.
    std::string layout(reinterpret_cast<const char*>(data), size);
    for (char& c : layout)
        if (c == '#')
            c = ';';
    FuzzWriteFile(setup.home.folder / "Chart.dsf", layout);

    FuzzScreen* screen = new FuzzScreen;
    SEnviroMgr* env = new SEnviroMgr(setup.home.path);
    g_pEnviroMgr = env;
    CWayPtOvly::LoadIcons();
    {
        UFileProfile profile(setup.home.path, "Chart.dsf");
        if (profile.Open()) {
            CChartView* chart = new CChartView(profile, "MAP", UPoint { 0, 0 }, 101);
            MAPTHUMBNAIL* thumb = new MAPTHUMBNAIL(chart, profile, "THUMB", 7);
            chart->SetThumbnail(thumb);
            for (int level : { 9, 2, 11, 5 }) {
                chart->SetView(-10.0, 50.0, level, 0);
                chart->SetZoom(level);
                for (int pass : { -9, -8, -7, -6, -5, 124 })
                    chart->DrawPass(pass);
                thumb->DoDrawPrim(thumb->m_nPriority + 1);
            }
            if (thumb->m_pImage) {
                const URect r = thumb->m_pImage->m_rBounds;
                thumb->DoLButtonDown(thumb->m_pImage, UPoint { r.left + 1, r.top + 1 }, false, false);
                thumb->DoMouseOver(thumb->m_pImage, UPoint { r.right - 1, r.bottom - 1 }, true, false, false);
                thumb->DoLButtonUp(thumb->m_pImage, UPoint { r.right - 1, r.bottom - 1 }, false, false);
            }
            chart->SetThumbnail(nullptr);
            delete thumb;
            delete chart;
        }
    }
    CWayPtOvly::ResetStyle();
    CMapOverlay::ResetProjection();
    g_pEnviroMgr = nullptr;
    delete env;
    delete screen;
    for (int i = 0; i < g_pPtrMgr->GetCount(); ++i)
        FuzzCheck(g_pPtrMgr->GetRefCount(i) == 0);
    return 0;
}
