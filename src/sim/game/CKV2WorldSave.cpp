// The world record of a saved game: the tag, the war layer's world block and
// the game part (title, the stations' blocks, the kill ledger).
//
// The stations' blocks are written by the stations that registered them:
// the periscope (13 bytes), the attack binocular (12), the external view
// (12) and the bridge (13); a block no station registered is written as
// zeros of its size and read past. The radio room's traffic follows: its
// page and both message lists, which a damaged block never half-replaces.
//
// Behind the ledger comes the continuation block, led by its size word: the
// time-out, the mission's start, the chart bounds, the radio reports sent,
// the radio and tutorial events (a continued mission reads no scenario) with
// their fired state, and the tutorial's place. A game part that ends at the
// ledger was written before the block existed and leaves these as they are.

#include "sim/game/CKV2World.h"

#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/UObjectStore.h"
#include "engine/UStateStream.h"
#include "sim/game/CRadioMsg.h"
#include "sim/game/CResults.h"
#include "sim/msglog/CMsgLog.h"
#include "world/SUnit.h"

#include <algorithm>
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

// The continuation block's fixed words: time-out, start, four chart bounds,
// the two report counts and times, the tutorial's place and the event count.
constexpr uint32_t CONTINUATION_FIXED = 4 + 4 + 4 * 8 + 4 * 4 + 4 + 4;
// Bytes of an event with an empty title and file.
constexpr uint32_t SAVED_EVENT_MIN = 4 + 1 + 1 + 1 + 1 + 4 + 4 + 3 * 4 + 3 * 4;
constexpr int SAVED_TITLE_MAX = 255;
constexpr int SAVED_FILE_MAX = 31;

bool IsSavedTrigger(int32_t trigger)
{
    switch (trigger) {
    case RADIO_TRIGGER_TIME:
    case RADIO_TRIGGER_WAYPT:
    case RADIO_TRIGGER_WOLFPACK:
    case RADIO_TRIGGER_DESTRUCT:
    case RADIO_TRIGGER_SIGHTING:
    case RADIO_TRIGGER_CONTINUE:
    case RADIO_TRIGGER_STATION:
    case RADIO_TRIGGER_KEYCMD:
        return true;
    default:
        return false;
    }
}

int WriteShortText(PFile* file, const char* text, int max)
{
    const uint8_t length = (uint8_t)strnlen(text, (size_t)max);
    int n = WriteStateByte(file, length);
    if (length)
        n += WriteStateBytes(file, text, length);
    return n;
}

// Reads a length byte and the text into out (size max + 1, zero-filled),
// never more than the bytes left in the block.
int ReadShortText(PFile* file, char* out, int max, uint32_t left)
{
    uint8_t length = 0;
    int n = ReadStateByte(file, &length);
    if (StateReadFailed(file))
        return n;
    if (length > max || length + 1u > left) {
        STATE_READ_FAULT(file, "event text longer than its field");
        return n;
    }
    if (length)
        n += ReadStateBytes(file, out, length);
    return n;
}

bool ReadFlagByte(PFile* file, bool* out, int* n)
{
    uint8_t value = 0;
    *n += ReadStateByte(file, &value);
    if (StateReadFailed(file))
        return false;
    if (value > 1) {
        STATE_READ_FAULT(file, "event flag byte is neither 0 nor 1");
        return false;
    }
    *out = value == 1;
    return true;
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
    n += SaveContinuation(file);
    return n;
}

int CKV2World::SaveContinuation(PFile* file)
{
    uint32_t size = CONTINUATION_FIXED;
    uint32_t count = 0;
    int32_t tutorial = -1;
    for (const RadioEvent* e = m_pEvents; e; e = e->m_pNext, ++count) {
        if (e == m_pTutorialEvent)
            tutorial = (int32_t)count;
        size += SAVED_EVENT_MIN + (uint32_t)strnlen(e->m_szTitle, SAVED_TITLE_MAX)
            + (uint32_t)strnlen(e->m_szFile, SAVED_FILE_MAX);
    }
    int n = WriteBigEndian32(file, size);
    n += WriteBigEndian32(file, &m_fTimeOut);
    n += WriteBigEndian32(file, &m_fStartTime);
    for (double bound : m_aChartBounds)
        n += WriteStateDouble(file, bound);
    n += WriteBigEndian32(file, m_nWeatherReports);
    n += WriteBigEndian32(file, &m_fLastWeatherReport);
    n += WriteBigEndian32(file, m_nContactReports);
    n += WriteBigEndian32(file, &m_fLastContactReport);
    n += WriteBigEndian32(file, tutorial);
    n += WriteBigEndian32(file, count);
    for (const RadioEvent* e = m_pEvents; e; e = e->m_pNext) {
        n += WriteBigEndian32(file, e->m_nTrigger);
        n += WriteStateByte(file, e->m_bFired ? 1 : 0);
        n += WriteStateByte(file, e->m_bTutorial ? 1 : 0);
        n += WriteShortText(file, e->m_szTitle, SAVED_TITLE_MAX);
        n += WriteShortText(file, e->m_szFile, SAVED_FILE_MAX);
        n += WriteBigEndian32(file, e->m_nGroupId);
        n += WriteBigEndian32(file, e->m_nUnitId);
        n += WriteBigEndian32(file, &e->m_fLongitude);
        n += WriteBigEndian32(file, &e->m_fLatitude);
        n += WriteBigEndian32(file, &e->m_fTime);
        n += WriteBigEndian32(file, e->m_nStation);
        n += WriteBigEndian32(file, e->m_nKeyCode);
        n += WriteBigEndian32(file, e->m_nTimeCompression);
    }
    return n;
}

namespace {

// Bytes left in the world record, not just in the file (the store's table
// follows the record).
uint32_t RecordBytesLeft(PFile* file, uint32_t recordEnd)
{
    const uint32_t left = StateBytesLeft(file);
    if (recordEnd == 0)
        return left;
    const int32_t pos = file->Tell();
    if (pos < 0 || (uint32_t)pos >= recordEnd)
        return 0;
    return std::min(left, recordEnd - (uint32_t)pos);
}

void FreeEventList(RadioEvent* e)
{
    while (e) {
        RadioEvent* next = e->m_pNext;
        delete e;
        e = next;
    }
}

} // namespace

int CKV2World::LoadContinuation(PFile* file)
{
    // An older save ends at the ledger.
    if (StateReadFailed(file) || RecordBytesLeft(file, m_uRecordEnd) == 0)
        return 0;
    uint32_t size = 0;
    int n = ReadBigEndian(file, &size);
    if (StateReadFailed(file))
        return n;
    if (size < CONTINUATION_FIXED || size != RecordBytesLeft(file, m_uRecordEnd)) {
        STATE_READ_FAULT(file, "continuation block size does not match the record");
        return n;
    }
    float timeOut = 0.0f, start = 0.0f, lastWeather = 0.0f, lastContact = 0.0f;
    double bounds[4] = {};
    int32_t weather = 0, contact = 0, tutorial = -1;
    uint32_t count = 0;
    n += ReadBigEndian(file, &timeOut);
    n += ReadBigEndian(file, &start);
    for (double& bound : bounds)
        n += ReadStateDouble(file, &bound);
    n += ReadBigEndian(file, &weather);
    n += ReadBigEndian(file, &lastWeather);
    n += ReadBigEndian(file, &contact);
    n += ReadBigEndian(file, &lastContact);
    n += ReadBigEndian(file, &tutorial);
    n += ReadBigEndian(file, &count);
    if (StateReadFailed(file))
        return n;
    bool finite = std::isfinite(timeOut) && std::isfinite(start) && std::isfinite(lastWeather)
        && std::isfinite(lastContact);
    for (double bound : bounds)
        finite = finite && std::isfinite(bound);
    if (!finite || timeOut < 0.0f || weather < 0 || contact < 0) {
        STATE_READ_FAULT(file, "continuation time or report count out of range");
        return n;
    }
    if (count > (uint32_t)RADIO_EVENT_SECTION_MAX || count > (size - CONTINUATION_FIXED) / SAVED_EVENT_MIN) {
        STATE_READ_FAULT(file, "radio event count beyond the block");
        return n;
    }
    if (tutorial < -1 || tutorial >= (int32_t)count) {
        STATE_READ_FAULT(file, "tutorial place names no event");
        return n;
    }

    RadioEvent* head = nullptr;
    RadioEvent** tail = &head;
    RadioEvent* current = nullptr;
    // Bytes of the block left by its size word (n counts the word too).
    auto blockLeft = [&]() { return size - std::min(size, (uint32_t)(n - 4)); };
    for (uint32_t i = 0; i < count && !StateReadFailed(file); ++i) {
        if (blockLeft() < SAVED_EVENT_MIN) {
            STATE_READ_FAULT(file, "radio events beyond the block");
            break;
        }
        auto* e = new RadioEvent;
        *tail = e;
        tail = &e->m_pNext;
        n += ReadBigEndian(file, &e->m_nTrigger);
        if (StateReadFailed(file))
            break;
        if (!IsSavedTrigger(e->m_nTrigger)) {
            STATE_READ_FAULT(file, "radio event trigger unknown");
            break;
        }
        if (!ReadFlagByte(file, &e->m_bFired, &n) || !ReadFlagByte(file, &e->m_bTutorial, &n))
            break;
        n += ReadShortText(file, e->m_szTitle, SAVED_TITLE_MAX, blockLeft());
        if (StateReadFailed(file))
            break;
        n += ReadShortText(file, e->m_szFile, SAVED_FILE_MAX, blockLeft());
        if (StateReadFailed(file) || blockLeft() < SAVED_EVENT_MIN - 8) {
            STATE_READ_FAULT(file, "radio event beyond the block");
            break;
        }
        n += ReadBigEndian(file, &e->m_nGroupId);
        n += ReadBigEndian(file, &e->m_nUnitId);
        n += ReadBigEndian(file, &e->m_fLongitude);
        n += ReadBigEndian(file, &e->m_fLatitude);
        n += ReadBigEndian(file, &e->m_fTime);
        n += ReadBigEndian(file, &e->m_nStation);
        n += ReadBigEndian(file, &e->m_nKeyCode);
        n += ReadBigEndian(file, &e->m_nTimeCompression);
        if (StateReadFailed(file))
            break;
        if (!std::isfinite(e->m_fLongitude) || !std::isfinite(e->m_fLatitude) || !std::isfinite(e->m_fTime)) {
            STATE_READ_FAULT(file, "radio event position or time is not a number");
            break;
        }
        if (e->m_nGroupId < -1 || e->m_nUnitId < -1) {
            STATE_READ_FAULT(file, "radio event id out of range");
            break;
        }
        // A unit or group gone since the save leaves the event without it,
        // as it would have been in the running mission.
        e->m_pGroup = e->m_nGroupId == -1 ? nullptr : FindGroup(e->m_nGroupId);
        e->m_pUnit = e->m_nUnitId == -1 ? nullptr : FindUnit(e->m_nUnitId);
        if ((int32_t)i == tutorial)
            current = e;
    }
    if (!StateReadFailed(file) && current && !current->m_bTutorial)
        STATE_READ_FAULT(file, "tutorial place is no tutorial event");
    if (!StateReadFailed(file) && ((uint32_t)(n - 4) != size || RecordBytesLeft(file, m_uRecordEnd) != 0))
        STATE_READ_FAULT(file, "bytes after the continuation block");
    if (StateReadFailed(file)) {
        FreeEventList(head);
        return n;
    }

    FreeEvents();
    m_pEvents = head;
    m_pTutorialEvent = current;
    m_fTimeOut = timeOut;
    m_fStartTime = start;
    std::memcpy(m_aChartBounds, bounds, sizeof bounds);
    m_nWeatherReports = weather;
    m_fLastWeatherReport = lastWeather;
    m_nContactReports = contact;
    m_fLastContactReport = lastContact;
    m_bContinued = true;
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
    n += LoadContinuation(file);
    return n;
}

// ---- The world record ------------------------------------------------------------

int CKV2World::Save(PFile* file)
{
    int n = WriteStateBytes(file, WORLD_SAVE_TAG, WORLD_SAVE_TAG_LENGTH);
    n += WWIISWorld::Save(file);
    n += SaveGamePart(file);
    // The log goes under the saved game's own name, never that of the file
    // the store writes beside it until it is done: the load reads it back
    // by the saved game's name. It is written once the saved game is in
    // place (FinishSave).
    const std::string stem
        = StemOf(file ? UObjectStore::FinalFileName(file->GetFileName()).c_str() : nullptr);
    std::snprintf(m_szPendingSave, sizeof m_szPendingSave, "%s", stem.c_str());
    return n;
}

void CKV2World::FinishSave(bool placed)
{
    const std::string stem = m_szPendingSave;
    m_szPendingSave[0] = '\0';
    if (!placed || stem.empty())
        return;
    std::snprintf(m_szSaveName, sizeof m_szSaveName, "%s", stem.c_str());
    if (g_pMsgLog)
        g_pMsgLog->WriteLogFile(stem.c_str());
    m_bSaved = true;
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
