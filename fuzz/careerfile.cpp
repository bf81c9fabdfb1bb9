// The career file as the campaign screens read it: whatever the file holds,
// the reader answers without reading past its end, and a career it accepts
// has its counts within their tables and its names terminated; written out
// again it reads back to the same bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "campaign/CCamDB.h"
#include "engine/PFile.h"
#include "support/FuzzBlock.h"

namespace {

bool ReadInto(CCamDatabase& db, const FuzzFolder& scratch, const char* name)
{
    PFile file(scratch.path, name);
    if (!file.Open(FILE_PERM_READ))
        return false;
    const bool ok = db.ReadCareer(file);
    file.Close();
    return ok;
}

bool WriteFrom(const CCamDatabase& db, const FuzzFolder& scratch, const char* name)
{
    PFile file(scratch.path, name);
    if (file.Exists())
        file.Delete();
    if (!file.Create() || !file.Open(FILE_PERM_READWRITE))
        return false;
    db.WriteCareer(file);
    file.Close();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder scratch("careerfile");
    if (!FuzzWriteFile(scratch.folder / "Career.usr", data, size))
        return 0;
    CCamDatabase db;
    if (!ReadInto(db, scratch, "Career.usr")) {
        FuzzCheck(db.GetHistoryCount() == 0);
        return 0;
    }
    FuzzCheck(db.GetScenariosCompleted() == db.GetHistoryCount() - 1);
    FuzzCheck(std::memchr(db.m_szInsignia, 0, sizeof db.m_szInsignia) != nullptr);
    for (const CCamHistoryEntry& e : db.m_aHistory) {
        FuzzCheck(e.m_Block.m_nPlayed >= 0 && e.m_Block.m_nPlayed <= CAM_BLOCK_SLOTS);
        FuzzCheck(e.m_aObjectives.size() <= SIM_OBJECTIVE_MAX);
        FuzzCheck(std::isfinite(e.m_fTonnageA) && std::isfinite(e.m_fTonnageB));
        FuzzCheck(std::memchr(e.m_szSavedGame, 0, sizeof e.m_szSavedGame) != nullptr);
        for (const CCamUnitStatus& u : e.m_aUnits)
            FuzzCheck(std::memchr(u.m_szName, 0, sizeof u.m_szName) != nullptr);
    }

    FuzzCheck(WriteFrom(db, scratch, "Again.usr"));
    CCamDatabase again;
    FuzzCheck(ReadInto(again, scratch, "Again.usr"));
    FuzzCheck(again.GetHistoryCount() == db.GetHistoryCount());
    FuzzCheck(WriteFrom(again, scratch, "Third.usr"));
    FuzzCheck(FuzzReadFile(scratch.folder / "Again.usr") == FuzzReadFile(scratch.folder / "Third.usr"));
    return 0;
}
