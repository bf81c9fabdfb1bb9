// The world record of a saved game: the tag, the war layer's world block and
// the game part (title, the stations' blocks, the kill ledger).
//
// The stations' blocks are written by the stations that registered them:
// the periscope (13 bytes), the attack binocular (12), the external view
// (12) and the bridge (13); a block no station registered is written as
// zeros of its size and read past. The radio room's traffic follows: its
// page and both message lists, which a damaged block never half-replaces.

#include "sim/CKV2World.h"

#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "sim/CMsgLog.h"
#include "sim/CRadioMsg.h"
#include "sim/CResults.h"
#include "world/SUnit.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr int STATION_BLOCK_SIZES[STATION_BLOCK_CNT] = { 13, 12, 12, 13 };

struct StationBlockIO
{
    CStationBlockIO save = nullptr;
    CStationBlockIO load = nullptr;
};
StationBlockIO s_aStationBlocks[STATION_BLOCK_CNT];
// Bytes of a ledger entry before its optional unit record.
constexpr uint32_t LEDGER_ENTRY_MIN = 22;
// The radio room's block: the page word and the two list counts.
constexpr int RADIO_BLOCK_WORDS = 3 * 4;

int WriteZeros(PFile* file, int count)
{
    const uint8_t zeros[16] = { 0 };
    return WriteStateBytes(file, zeros, count);
}

int SkipBytes(PFile* file, uint32_t count)
{
    uint8_t buffer[64];
    int n = 0;
    while (count > 0 && !StateReadFailed(file)) {
        const uint32_t chunk = count < sizeof buffer ? count : (uint32_t)sizeof buffer;
        n += ReadStateBytes(file, buffer, (int)chunk);
        count -= chunk;
    }
    return n;
}

std::string StemOf(const char* fileName)
{
    std::string name = fileName ? fileName : "";
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

} // namespace

void RegisterStationBlock(int32_t block, CStationBlockIO save, CStationBlockIO load)
{
    if (block >= 0 && block < STATION_BLOCK_CNT)
        s_aStationBlocks[block] = StationBlockIO { save, load };
}

void ResetStationBlocks()
{
    for (StationBlockIO& io : s_aStationBlocks)
        io = StationBlockIO();
}

// ---- Ledger entries --------------------------------------------------------------

int UnitResultRecord::Write(PFile* file) const
{
    const uint32_t id = m_pUnit ? (uint32_t)m_pUnit->GetID() : LEDGER_UNIT_GONE;
    int n = WriteBigEndian32(file, id);
    n += WriteBigEndian32(file, m_uType);
    n += WriteStateByte(file, (uint8_t)m_nSide);
    n += WriteBigEndian32(file, m_uFlags);
    n += WriteBigEndian32(file, &m_fDamage);
    n += WriteBigEndian32(file, &m_fHealth);
    n += WriteStateByte(file, m_pRecord ? 1 : 0);
    if (m_pRecord)
        n += m_pRecord->Write(*file);
    return n;
}

int UnitResultRecord::Read(PFile* file)
{
    uint32_t id = 0;
    int n = ReadBigEndian(file, &id);
    n += ReadBigEndian(file, &m_uType);
    uint8_t side = 0;
    n += ReadStateByte(file, &side);
    m_nSide = (int8_t)side;
    n += ReadBigEndian(file, &m_uFlags);
    n += ReadBigEndian(file, &m_fDamage);
    n += ReadBigEndian(file, &m_fHealth);
    uint8_t hasRecord = 0;
    n += ReadStateByte(file, &hasRecord);
    if (StateReadFailed(file))
        return n;
    if (!std::isfinite(m_fDamage) || !std::isfinite(m_fHealth)) {
        STATE_READ_FAULT(file, "ledger damage or health is not a number");
        return n;
    }
    if (hasRecord > 1) {
        STATE_READ_FAULT(file, "ledger has-record byte is neither 0 nor 1");
        return n;
    }
    m_pUnit = (id == LEDGER_UNIT_GONE || !g_pWorld) ? nullptr : g_pWorld->FindUnit((int32_t)id);
    delete m_pRecord;
    m_pRecord = nullptr;
    if (hasRecord) {
        m_pRecord = new ResultsUnitRecord;
        n += m_pRecord->Read(*file);
    }
    return n;
}

// ---- The game part ---------------------------------------------------------------

int CKV2World::SaveGamePart(PFile* file)
{
    // The whole field, zero behind the title, so that a save writes the
    // same bytes each time.
    char title[WORLD_TITLE_LENGTH] = { 0 };
    std::memcpy(title, m_szTitle, strnlen(m_szTitle, WORLD_TITLE_LENGTH - 1));
    int n = WriteStateBytes(file, title, WORLD_TITLE_LENGTH);
    for (int32_t b = 0; b < STATION_BLOCK_CNT; ++b)
        n += s_aStationBlocks[b].save != nullptr ? s_aStationBlocks[b].save(file)
                                                 : WriteZeros(file, STATION_BLOCK_SIZES[b]);
    n += RADIO_BLOCK_WORDS + g_radioLog.SaveMessages(file);

    uint32_t count = 0;
    for (const UnitResultRecord* e = m_pUnitResults; e; e = e->m_pNext)
        ++count;
    n += WriteBigEndian32(file, count);
    for (const UnitResultRecord* e = m_pUnitResults; e; e = e->m_pNext)
        n += e->Write(file);
    return n;
}

int CKV2World::LoadGamePart(PFile* file)
{
    char title[WORLD_TITLE_LENGTH] = { 0 };
    int n = ReadStateBytes(file, title, WORLD_TITLE_LENGTH);
    title[WORLD_TITLE_LENGTH - 1] = '\0';
    std::memset(m_szTitle, 0, sizeof m_szTitle);
    std::memcpy(m_szTitle, title, strnlen(title, WORLD_TITLE_LENGTH - 1));
    // A station's reader refuses a block it cannot take by failing the
    // stream, which the saved game's loader then refuses as a whole.
    for (int32_t b = 0; b < STATION_BLOCK_CNT && !StateReadFailed(file); ++b)
        n += s_aStationBlocks[b].load != nullptr ? s_aStationBlocks[b].load(file)
                                                 : SkipBytes(file, (uint32_t)STATION_BLOCK_SIZES[b]);
    if (!StateReadFailed(file))
        n += RADIO_BLOCK_WORDS + g_radioLog.LoadMessages(file);

    ClearUnitResults();
    uint32_t count = 0;
    n += ReadBigEndian(file, &count);
    if (StateReadFailed(file))
        return n;
    if (count > StateBytesLeft(file) / LEDGER_ENTRY_MIN) {
        STATE_READ_FAULT(file, "kill ledger count beyond the record");
        return n;
    }
    for (uint32_t i = 0; i < count && !StateReadFailed(file); ++i) {
        auto* entry = new UnitResultRecord;
        n += entry->Read(file);
        AddUnitResult(entry);
    }
    return n;
}

// ---- The world record ------------------------------------------------------------

int CKV2World::Save(PFile* file)
{
    int n = WriteStateBytes(file, WORLD_SAVE_TAG, WORLD_SAVE_TAG_LENGTH);
    n += WWIISWorld::Save(file);
    n += SaveGamePart(file);
    const std::string stem = StemOf(file ? file->GetFileName() : nullptr);
    std::snprintf(m_szSaveName, sizeof m_szSaveName, "%s", stem.c_str());
    if (g_pMsgLog && !stem.empty())
        g_pMsgLog->WriteLogFile(stem.c_str());
    m_bSaved = true;
    return n;
}

int CKV2World::Load(PFile* file)
{
    UStateReadScope scope(file);
    char tag[WORLD_SAVE_TAG_LENGTH] = { 0 };
    int n = ReadStateBytes(file, tag, WORLD_SAVE_TAG_LENGTH);
    if (scope.Failed() || std::memcmp(tag, WORLD_SAVE_TAG, WORLD_SAVE_TAG_LENGTH) != 0) {
        LogPrintf("Saved world refused: it is no game of this version (tag %.6s)\n", tag);
        return WORLD_SAVE_TAG_LENGTH;
    }
    const int world = WWIISWorld::Load(file);
    if (world < 0)
        return -1;
    n += world;
    n += LoadGamePart(file);
    if (scope.Failed()) {
        LogPrintf("Saved world refused: %s\n", scope.GetError());
        ClearUnitResults();
        return -1;
    }
    const std::string stem = StemOf(file ? file->GetFileName() : nullptr);
    std::snprintf(m_szSaveName, sizeof m_szSaveName, "%s", stem.c_str());
    if (g_pMsgLog && !stem.empty())
        g_pMsgLog->LoadLogFile(stem.c_str());
    return n;
}
