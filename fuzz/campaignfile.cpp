// A campaign file as a career plays it: whatever the file holds, a new career
// of it either is refused or starts, and its patrols, won and lost, move it
// from block to block until it ends without a scenario number, a block's
// played slots or an award out of their ranges; the career written after
// every patrol reads back as it was.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "campaign/CCamDB.h"
#include "engine/PClock.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "sim/game/CUnitDB.h"
#include "support/FuzzBlock.h"

namespace {

// Boats of the classes the bundled campaign and the seeds name.
void WriteUnits(const std::filesystem::path& root)
{
    std::filesystem::create_directories(root / "DB");
    std::ofstream db(root / "DB/UnitsGe.db", std::ios::binary);
    const char* const families[] = { "VIIB", "VIIC", "IXC" };
    int id = 1;
    for (const char* family : families)
        for (int i = 0; i < 4; ++i, ++id)
            db << "Ge,N,SS," << family << ",Type " << family << ",U-" << 100 + id << ",19390901,Type"
               << family << "," << id << ",n/a\r\n";
}

constexpr int PATROL_MAX = 48;

void CheckEntries(const CCamDatabase& db)
{
    for (const CCamHistoryEntry& e : db.m_aHistory) {
        FuzzCheck(e.m_nScenario >= 0);
        FuzzCheck(e.m_Block.m_nPlayed >= 0 && e.m_Block.m_nPlayed <= CAM_BLOCK_SLOTS);
        FuzzCheck(e.m_nAward >= -1 && e.m_nAward < CAM_AWARD_CNT);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder scratch("campaignfile");
    static const bool ready = [] {
        std::filesystem::create_directories(scratch.folder / "Shell/CampaignFiles");
        WriteUnits(scratch.folder);
        g_pathHome.Set((scratch.folder / "Shell/").c_str(), nullptr);
        CUnitDB::ClearCache();
        return true;
    }();
    (void)ready;
    if (!FuzzWriteFile(scratch.folder / "Shell/CampaignFiles/fuzz.cam", data, size))
        return 0;
    UFileProfile::ForgetCacheCopies();
    SeedRandom(static_cast<uint32_t>(size));

    CCamDatabase db;
    if (!db.NewCareer("Fuzz", "fuzz")) {
        FuzzCheck(!db.IsOpen());
        return 0;
    }
    CheckEntries(db);
    UString text;
    for (int patrol = 0; patrol < PATROL_MAX; ++patrol) {
        // Every third patrol fails and is sailed again; the others count
        // with some tonnage, so that the awards are drawn too.
        CCamHistoryEntry& last = db.m_aHistory.back();
        if (patrol % 3 != 2) {
            last.m_uFlags |= CAM_ENTRY_SUCCESS;
            last.m_fTonnageA = 30000.0f;
            last.ChooseAward(db);
        }
        const int before = db.GetHistoryCount();
        const bool next = db.AdvanceScenario();
        FuzzCheck(db.GetHistoryCount() >= 1 && db.GetHistoryCount() <= before + 1);
        FuzzCheck(db.GetScenariosCompleted() == db.GetHistoryCount() - 1);
        CheckEntries(db);
        db.GetCurrentScenarioTitle(text);
        db.GetBlockTextFile(text);
        db.IsCurrentScenarioAtSea();
        if (!next)
            break;
    }
    FuzzCheck(db.SaveCareer());
    const int count = db.GetHistoryCount();
    // The campaign file is the open career's until it is closed.
    db.SaveAndClose();
    CCamDatabase again;
    FuzzCheck(again.LoadCareer("Fuzz"));
    FuzzCheck(again.GetHistoryCount() == count);
    FuzzCheck(!again.IsOutOfStep());
    return 0;
}
