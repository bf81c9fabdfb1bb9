// The results file as the front end reads it: whatever the file holds, the
// reader answers without reading past its end, and a record it accepts has
// its counts within the tables, its names terminated and its floats finite;
// written out again it reads back to the same bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "sim/app/CKV2Sim.h"
#include "sim/game/CResults.h"
#include "support/FuzzBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder scratch("resultsfile");
    if (!FuzzWriteFile(scratch.folder / "Results.dat", data, size))
        return 0;
    auto results = std::make_unique<CResults>();
    if (!results->Read(scratch.path, "Results.dat"))
        return 0;
    const CResults& r = *results;
    FuzzCheck(r.m_nUnitCnt >= 0 && r.m_nUnitCnt <= RESULTS_UNIT_MAX);
    FuzzCheck(r.m_nObjectiveCnt >= 0 && r.m_nObjectiveCnt <= SIM_OBJECTIVE_MAX);
    FuzzCheck(std::isfinite(r.m_fMerchantTonnage) && std::isfinite(r.m_fWarshipTonnage));
    for (int i = 0; i < r.m_nUnitCnt; ++i) {
        const ResultsUnitRecord& u = r.m_aUnits[i];
        FuzzCheck(u.m_uSystemCnt <= RESULTS_SYSTEM_MAX && u.m_uReservedCnt <= RESULTS_RESERVED_MAX);
        FuzzCheck(std::memchr(u.m_szName, 0, sizeof u.m_szName) && std::memchr(u.m_szKillerName, 0, 64));
        FuzzCheck(std::isfinite(u.m_fLongitude) && std::isfinite(u.m_fLatitude));
    }

    // What was accepted goes out and comes back alike.
    ResetLossCause();
    SetLossCause(r.m_Loss.m_nCause, r.m_Loss.m_uDetail, r.m_Loss.m_uAttackerType, r.m_Loss.m_szAttackerName);
    g_nGameState = r.m_nGameState;
    const unsigned written = r.Write(scratch.path, "Again.dat");
    FuzzCheck(written > 0);
    auto again = std::make_unique<CResults>();
    FuzzCheck(again->Read(scratch.path, "Again.dat"));
    FuzzCheck(again->m_nUnitCnt == r.m_nUnitCnt && again->m_nObjectiveCnt == r.m_nObjectiveCnt);
    FuzzCheck(again->Write(scratch.path, "Third.dat") == written);
    FuzzCheck(FuzzReadFile(scratch.folder / "Again.dat") == FuzzReadFile(scratch.folder / "Third.dat"));
    g_nGameState = 0;
    ResetLossCause();
    return 0;
}
