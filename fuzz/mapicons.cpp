// The chart's icon table (MapIcons.DSF) over arbitrary text, with a 64 x 32
// sheet beside it, on the null device: whatever the file holds, the table
// has at most its Count of records, every record's sizes come from pixels
// within the sheet's reach, drawing any image number (the table's and far
// beyond) draws or skips it, and freeing the table lets the sheet go.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "charts/CKV2MapIcon.h"
#include "engine/PPath.h"
#include "engine/TPtrMgr.h"
#include "engine/UObjectRegistry.h"
#include "render/BNullEngine.h"
#include "support/FuzzFolder.h"

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Targa(int w, int h)
{
    std::string t
        = { 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<char>(w), 0, static_cast<char>(h), 0, 32, 0x20 };
    for (int i = 0; i < w * h; ++i)
        t += std::string("\x40\x80\xC0\xFF", 4);
    return t;
}

struct Setup
{
    Setup()
        : home("mapicons")
    {
        std::filesystem::create_directories(home.folder / "DSF");
        std::filesystem::create_directories(home.folder / "Art" / "Interface");
        std::filesystem::create_directories(home.folder / "cache");
        ::setenv("XDG_CACHE_HOME", (home.folder / "cache").c_str(), 1);
        WriteFile(home.folder / "Art" / "Interface" / "MapIcons.tga", Targa(64, 32));
        WriteFile(home.folder / "Art" / "Sheet.tga", Targa(16, 16));
        g_pathHome = home.path;
        g_pPtrMgr = new TPtrMgr(4096);
        g_pObjectRegistry = new UObjectRegistry;
    }
    FuzzFolder home;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    WriteFile(
        setup.home.folder / "DSF" / "MapIcons.DSF", std::string(reinterpret_cast<const char*>(data), size));

    BNullEngine* engine = new BNullEngine(1024, 768, 32, false, port::NullRenderDefaultCaps());
    engine->m_pDevice->SetRecording(false);
    g_pEngine = engine;
    CKV2MapIcon::LoadIconTable("MapIcons.DSF");
    const int32_t count = CKV2MapIcon::GetIconCount();
    FuzzCheck(count >= 0 && count <= 4096);
    FuzzCheck((count == 0) == (CKV2MapIcon::c_aIconTable == nullptr));
    for (int32_t n = 0; n < count; ++n) {
        const SMapIconRecord* rec = CKV2MapIcon::GetIconRecord(n);
        FuzzCheck(rec != nullptr);
        FuzzCheck(rec->width >= -2 * IMAGE_SIDE_MAX && rec->width <= 2 * IMAGE_SIDE_MAX);
        FuzzCheck(rec->height >= -2 * IMAGE_SIDE_MAX && rec->height <= 2 * IMAGE_SIDE_MAX);
    }
    {
        CKV2MapIcon note("fuzz", -7, -5.0, 48.0);
        note.Place();
        for (int32_t image : { -1, 0, 1, 72, 96, 113, 114, count - 1, count, 5000 })
            note.DrawIconImage(image, UColor(255, 255, 255, 255), UPoint { 0, 0 });
        note.Draw(URect { 0, 0, 1024, 768 });
    }
    CKV2MapIcon::FreeIconTable();
    FuzzCheck(CKV2MapIcon::GetIconCount() == 0);
    delete engine;
    g_pEngine = nullptr;
    g_pathCurrent = g_pathHome;
    for (int i = 0; i < g_pPtrMgr->GetCount(); ++i)
        FuzzCheck(g_pPtrMgr->GetRefCount(i) == 0);
    return 0;
}
