/*
 * Holds the outcome of a mission in fixed tables of units and objectives with totals, and writes
 * it to a file and reads it back. After Clear, AddUnit and AddObjective fill the tables, and Write
 * stores them in order, followed by the cause of loss and the game state. Those last two are
 * written from the globals g_loss and g_nGameState but read into m_Loss and m_nGameState, so
 * reading old results leaves the running game alone. The file has no field marks, so the Write and
 * Read of a record must keep the same fields in the same order. A file that fails any check is
 * refused whole and leaves the record cleared.
 */
#include "sim/game/CResults.h"

#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/PUserTree.h"
#include "engine/UStateStream.h"
#include "port/PortFile.h"
#include "sim/app/CKV2Sim.h"
#include "systems/SSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Gathered by SetLossCause while the game runs and kept until ResetLossCause; CResults::Write
// stores it from here.
LossRecord g_loss;

// Unit categories and the aircraft types AircraftTypeCount knows.
constexpr uint32_t CATEGORY_AIRCRAFT = 0xC00000;
// The codes AircraftTypeCount accepts besides the category itself; a new type has to be entered
// here, or asking for it is a fatal error.
constexpr uint32_t AIRCRAFT_TYPES[]
    = { 0xC01000, 0xC02000, 0xC03000, 0xC04000, 0xC05000, 0xC06000, 0xC07000 };

// Clears the whole buffer first, since the attacker's name is written to the file with all its
// bytes and remains of a longer name would go along. At most 63 characters are copied, so the last
// byte stays NUL.
void CopyName(char (&out)[RESULTS_NAME_LENGTH], const char* name)
{
    std::memset(out, 0, sizeof out);
    if (name)
        std::strncpy(out, name, RESULTS_NAME_LENGTH - 1);
}

// A fraction to a percent byte, toward zero; what is not a number counts as 0.
uint8_t Percent(float fraction)
{
    const float p = fraction * 100.0f;
    // The comparison is negated on purpose: one with NaN is false, so NaN lands here together with
    // zero and negative values.
    if (!(p > 0.0f))
        return 0;
    // The cap comes before the cast, because a float beyond the range of a byte has no defined
    // conversion. 0.999 gives 99, not 100.
    return p >= 100.0f ? 100 : (uint8_t)p;
}

// Stores a length byte and the characters without a NUL, so "Kiel" takes 5 bytes. The limit of 63
// matches what ReadCounted accepts.
int WriteCounted(PFile& file, const char* text)
{
    const uint8_t n = (uint8_t)strnlen(text, RESULTS_NAME_LENGTH - 1);
    int bytes = WriteStateByte(&file, n);
    return bytes + WriteStateBytes(&file, text, n);
}

// A counted text into a zeroed 64-byte buffer; a length past 63 or past the
// end of the file refuses the entry.
int ReadCounted(PFile& file, char (&out)[RESULTS_NAME_LENGTH], const char* what)
{
    std::memset(out, 0, sizeof out);
    uint8_t n = 0;
    int bytes = ReadStateByte(&file, &n);
    // Checked before the characters are read, so a bad length can neither overrun the buffer nor
    // run past the end of the file.
    if (n >= RESULTS_NAME_LENGTH || n > StateBytesLeft(&file)) {
        STATE_READ_FAULT(&file, what);
        return bytes;
    }
    bytes += ReadStateBytes(&file, out, n);
    out[RESULTS_NAME_LENGTH - 1] = 0;
    return bytes;
}

// Infinity is refused like NaN. The value is set to 0 as well as failing the stream, so the caller
// is not left holding it.
int ReadFinite(PFile& file, float* out, const char* what)
{
    const int bytes = ReadBigEndian(&file, out);
    if (!std::isfinite(*out)) {
        *out = 0.0f;
        STATE_READ_FAULT(&file, what);
    }
    return bytes;
}

// Write and Read both ask these three functions, so the type alone decides which parameters are in
// the file. Types 1 and 5 have only the second as a byte, 2 and 6 the first and that byte, 4 and 8
// only the first, and 10, 14, 15 and 16 both in full. Changing a list changes the file layout of
// that type.
bool HasFirstParam(uint8_t type)
{
    switch (type) {
    case 2:
    case 6:
    case 4:
    case 8:
    case 10:
    case 14:
    case 15:
    case 16:
        return true;
    default:
        return false;
    }
}

// The low byte of the second parameter follows for these; the full word for
// the two-parameter types.
bool HasSecondParamByte(uint8_t type)
{
    // No type may stand both here and in HasSecondParamWord, or the second parameter would be
    // stored twice.
    return type == 1 || type == 5 || type == 2 || type == 6;
}

bool HasSecondParamWord(uint8_t type)
{
    return type == 10 || type == 14 || type == 15 || type == 16;
}

} // namespace

// ---- Unit entries ----------------------------------------------------------

void ResultsSystemEntry::Set(const SSystem& system)
{
    // Only the low bytes of category and type are kept, while the flags keep their full word.
    m_uCategory = (uint8_t)system.GetCategory();
    m_uType = (uint8_t)system.GetType();
    m_uCondition = Percent(system.GetCondition());
    m_uFlags = system.GetFlags();
}

ResultsUnitRecord& ResultsUnitRecord::operator=(const ResultsUnitRecord& other)
{
    if (this == &other)
        return *this;
    m_uHealth = other.m_uHealth;
    m_uSide = other.m_uSide;
    m_uNation = other.m_uNation;
    m_uFlags = other.m_uFlags;
    m_uDBNumber = other.m_uDBNumber;
    m_uTonnage = other.m_uTonnage;
    m_uCategory = other.m_uCategory;
    m_uType = other.m_uType;
    m_fLongitude = other.m_fLongitude;
    m_fLatitude = other.m_fLatitude;
    std::memcpy(m_szName, other.m_szName, sizeof m_szName);
    m_nKillerSide = other.m_nKillerSide;
    std::memcpy(m_szKillerName, other.m_szKillerName, sizeof m_szKillerName);
    // A count is never above its table; one that was would not be copied past it.
    m_uReservedCnt = std::min<uint16_t>(other.m_uReservedCnt, RESULTS_RESERVED_MAX);
    // Slots past the count are set to empty entries, so a record that is used again keeps nothing
    // of a longer one before it.
    for (int i = 0; i < RESULTS_RESERVED_MAX; ++i)
        m_aReserved[i] = i < m_uReservedCnt ? other.m_aReserved[i] : ResultsReservedEntry();
    m_uSystemCnt = std::min<uint16_t>(other.m_uSystemCnt, RESULTS_SYSTEM_MAX);
    for (int i = 0; i < RESULTS_SYSTEM_MAX; ++i)
        m_aSystems[i] = i < m_uSystemCnt ? other.m_aSystems[i] : ResultsSystemEntry();
    return *this;
}

void ResultsUnitRecord::Reset()
{
    *this = ResultsUnitRecord();
}

// The caller has to stay within RESULTS_SYSTEM_MAX: a full table is a fatal error, not an entry
// quietly dropped.
void ResultsUnitRecord::AddSystem(const ResultsSystemEntry& entry)
{
    if (m_uSystemCnt >= RESULTS_SYSTEM_MAX)
        FatalError(0, "m_uSystemCnt >= RESULTS_SYSTEM_MAX", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    m_aSystems[m_uSystemCnt++] = entry;
}

void ResultsUnitRecord::SetName(const char* name)
{
    CopyName(m_szName, name);
}

void ResultsUnitRecord::SetKillerName(const char* name)
{
    CopyName(m_szKillerName, name);
}

void ResultsUnitRecord::SetTonnage(float displacement)
{
    // The result is cut toward zero and held within 16 bits: 1000000 gives 1102, and what would
    // reach 65535 or more stays at 65535. Negative values and NaN give 0.
    const float tons = displacement / 907.2f;
    if (!(tons > 0.0f))
        m_uTonnage = 0;
    else
        m_uTonnage = tons >= 65535.0f ? 65535 : (uint16_t)tons;
}

void ResultsUnitRecord::SetHealth(float fraction)
{
    // Less than one percent becomes 0, and AircraftTypeCount then counts the unit just like one
    // with no health left.
    m_uHealth = Percent(fraction);
}

// Returns the bytes written. CResults::Write compares the sum with the file size, so a field added
// here must also be added to n.
int ResultsUnitRecord::Write(PFile& file) const
{
    int n = WriteStateByte(&file, m_uHealth);
    n += WriteStateByte(&file, m_uSide);
    n += WriteStateByte(&file, m_uNation);
    n += WriteStateByte(&file, m_uFlags);
    n += WriteBigEndian16(&file, &m_uDBNumber);
    n += WriteBigEndian16(&file, &m_uTonnage);
    n += WriteBigEndian32(&file, &m_uCategory);
    n += WriteBigEndian32(&file, &m_uType);
    n += WriteBigEndian32(&file, &m_fLongitude);
    n += WriteBigEndian32(&file, &m_fLatitude);
    n += WriteCounted(file, m_szName);
    // One byte is stored, so only the low eight bits of the killer's side reach the file.
    n += WriteStateByte(&file, (uint8_t)m_nKillerSide);
    n += WriteCounted(file, m_szKillerName);
    // The limited count is both written and used for the loop, so the file holds as many entries
    // as it announces. The systems below work the same way.
    const uint16_t reserved = m_uReservedCnt > RESULTS_RESERVED_MAX ? RESULTS_RESERVED_MAX : m_uReservedCnt;
    n += WriteBigEndian16(&file, &reserved);
    for (int i = 0; i < reserved; ++i)
        for (uint16_t v : m_aReserved[i].m_aValue)
            n += WriteBigEndian16(&file, &v);
    const uint16_t systems = m_uSystemCnt > RESULTS_SYSTEM_MAX ? RESULTS_SYSTEM_MAX : m_uSystemCnt;
    n += WriteBigEndian16(&file, &systems);
    for (int i = 0; i < systems; ++i) {
        const ResultsSystemEntry& s = m_aSystems[i];
        n += WriteStateByte(&file, s.m_uCategory);
        n += WriteStateByte(&file, s.m_uType);
        n += WriteStateByte(&file, s.m_uCondition);
        n += WriteBigEndian32(&file, &s.m_uFlags);
    }
    return n;
}

int ResultsUnitRecord::Read(PFile& file)
{
    // Nothing of an earlier entry survives a short or refused one.
    Reset();
    int n = ReadStateByte(&file, &m_uHealth);
    n += ReadStateByte(&file, &m_uSide);
    n += ReadStateByte(&file, &m_uNation);
    n += ReadStateByte(&file, &m_uFlags);
    n += ReadBigEndian16(&file, &m_uDBNumber);
    n += ReadBigEndian16(&file, &m_uTonnage);
    n += ReadBigEndian(&file, &m_uCategory);
    n += ReadBigEndian(&file, &m_uType);
    n += ReadFinite(file, &m_fLongitude, "unit longitude is not a number");
    n += ReadFinite(file, &m_fLatitude, "unit latitude is not a number");
    n += ReadCounted(file, m_szName, "unit name longer than 63 characters or past the end");
    uint8_t killerSide = 0;
    n += ReadStateByte(&file, &killerSide);
    m_nKillerSide = killerSide;
    n += ReadCounted(file, m_szKillerName, "killer name longer than 63 characters or past the end");
    // Stops before the counts, which mean nothing once an earlier field has failed.
    if (StateReadFailed(&file))
        return n;

    uint16_t count = 0;
    n += ReadBigEndian16(&file, &count);
    // An entry takes 6 bytes, so 10 of them need 60 left in the file. The member is set only after
    // this test, so a refused count never gets into the record.
    if (count > RESULTS_RESERVED_MAX || count * 6u > StateBytesLeft(&file)) {
        STATE_READ_FAULT(&file, "reserved entry count out of range");
        return n;
    }
    m_uReservedCnt = count;
    for (int i = 0; i < count; ++i)
        for (uint16_t& v : m_aReserved[i].m_aValue)
            n += ReadBigEndian16(&file, &v);

    n += ReadBigEndian16(&file, &count);
    // A system takes 7 bytes: three single ones and the flag word.
    if (count > RESULTS_SYSTEM_MAX || count * 7u > StateBytesLeft(&file)) {
        STATE_READ_FAULT(&file, "system count out of range");
        return n;
    }
    m_uSystemCnt = count;
    for (int i = 0; i < count; ++i) {
        ResultsSystemEntry& s = m_aSystems[i];
        n += ReadStateByte(&file, &s.m_uCategory);
        n += ReadStateByte(&file, &s.m_uType);
        n += ReadStateByte(&file, &s.m_uCondition);
        n += ReadBigEndian(&file, &s.m_uFlags);
    }
    return n;
}

// ---- Objectives ------------------------------------------------------------

int ResultsObjective::Write(PFile& file) const
{
    int n = WriteStateByte(&file, m_uType);
    n += WriteStateByte(&file, m_uAchieved);
    n += WriteStateByte(&file, m_uPrimary);
    n += WriteStateByte(&file, m_uValue);
    n += WriteStateByte(&file, m_uIndex);
    n += WriteStateByte(&file, m_uScore);
    if (HasFirstParam(m_uType))
        n += WriteBigEndian32(&file, &m_nParam1);
    if (HasSecondParamByte(m_uType))
        n += WriteStateByte(&file, (uint8_t)m_nParam2);
    if (HasSecondParamWord(m_uType))
        n += WriteBigEndian32(&file, &m_nParam2);
    return n;
}

int ResultsObjective::Read(PFile& file)
{
    *this = ResultsObjective();
    // The type has to be read first, since it decides which parameters follow the six bytes.
    int n = ReadStateByte(&file, &m_uType);
    n += ReadStateByte(&file, &m_uAchieved);
    n += ReadStateByte(&file, &m_uPrimary);
    n += ReadStateByte(&file, &m_uValue);
    n += ReadStateByte(&file, &m_uIndex);
    n += ReadStateByte(&file, &m_uScore);
    if (HasFirstParam(m_uType))
        n += ReadBigEndian(&file, &m_nParam1);
    if (HasSecondParamByte(m_uType)) {
        uint8_t low = 0;
        n += ReadStateByte(&file, &low);
        // Comes back as 0 to 255, so for these types a second parameter outside that range does
        // not survive saving.
        m_nParam2 = low;
    }
    if (HasSecondParamWord(m_uType))
        n += ReadBigEndian(&file, &m_nParam2);
    return n;
}

// ---- The loss record -------------------------------------------------------

void SetLossCause(int32_t cause, uint16_t detail, uint32_t attackerType, const char* attackerName)
{
    // The cause is replaced on each call, but a zero detail, a zero type or a null name keeps what
    // an earlier call set. One call can thus give the detail 7 and a later one with detail 0 add
    // the attacker, and the 7 remains.
    g_loss.m_nCause = cause;
    if (detail)
        g_loss.m_uDetail = detail;
    if (attackerType)
        g_loss.m_uAttackerType = attackerType;
    if (attackerName)
        CopyName(g_loss.m_szAttackerName, attackerName);
}

// Pointers the caller has no use for may be null. The name buffer must hold RESULTS_NAME_LENGTH
// bytes, as all of them are copied.
void GetLossCause(int32_t* cause, uint16_t* detail, uint32_t* attackerType, char* name)
{
    if (cause)
        *cause = g_loss.m_nCause;
    if (detail)
        *detail = g_loss.m_uDetail;
    if (attackerType)
        *attackerType = g_loss.m_uAttackerType;
    if (name)
        std::memcpy(name, g_loss.m_szAttackerName, RESULTS_NAME_LENGTH);
}

void ResetLossCause()
{
    g_loss = LossRecord();
}

bool IsBoatLost()
{
    // Looks at the running game's state, not at the m_nGameState of a record read from a file.
    return g_nGameState == 3 || g_nGameState == 4 || g_nGameState == 5;
}

// ---- The record ------------------------------------------------------------

CResults::CResults() = default;

void CResults::Clear()
{
    std::memset(m_aHeader, 0, sizeof m_aHeader);
    for (ResultsUnitRecord& u : m_aUnits)
        u.Reset();
    for (ResultsObjective& o : m_aObjectives)
        o = ResultsObjective();
    m_nUnitCnt = m_nPlayerIndex = m_nObjectiveCnt = 0;
    m_uReserved = 0;
    m_fMerchantTonnage = m_fWarshipTonnage = 0.0f;
    // Starts as true because AddObjective only ever turns it off; a mission without primary
    // objectives therefore counts as met.
    m_bAllPrimaryMet = true;
    m_Loss = LossRecord();
    m_nGameState = 0;
}

void CResults::AddUnit(const ResultsUnitRecord& unit, bool isPlayer)
{
    if (m_nUnitCnt >= RESULTS_UNIT_MAX)
        FatalError(0, "m_nUnitCnt >= WORLD_UNIT_MAX", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    // The index is taken before the count goes up, so it is the slot the unit is about to get: a
    // player added after five others has index 5. Without a player it stays 0.
    if (isPlayer)
        m_nPlayerIndex = m_nUnitCnt;
    m_aUnits[m_nUnitCnt++] = unit;
}

void CResults::AddObjective(const ResultsObjective& objective)
{
    if (m_nObjectiveCnt >= SIM_OBJECTIVE_MAX)
        FatalError(0, "m_nObjectiveCnt >= SIM_OBJECTIVE_MAX", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    m_aObjectives[m_nObjectiveCnt++] = objective;
    // One primary objective that was not achieved settles this for good; secondary ones have no
    // effect.
    if (objective.m_uPrimary && !objective.m_uAchieved)
        m_bAllPrimaryMet = false;
}

int CResults::AircraftTypeCount(int side, uint32_t code, bool byPlayerOnly) const
{
    bool known = code == CATEGORY_AIRCRAFT;
    for (uint32_t t : AIRCRAFT_TYPES)
        known = known || code == t;
    // A code that is neither the category nor in the list is a mistake of the caller and ends the
    // program's run as a fatal error rather than giving a count of 0.
    if (!known)
        FatalError(
            0, "Unexpected aircraft type in AircraftTypeCount", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    int count = 0;
    for (int i = 0; i < m_nUnitCnt; ++i) {
        const ResultsUnitRecord& u = m_aUnits[i];
        // Only units of the given side whose health is 0 count, so the result is the number of
        // aircraft lost and not of those present.
        if (u.m_uHealth != 0 || u.m_uSide != side)
            continue;
        // The category code is compared with the unit's category and a type code with its type:
        // 0xC00000 counts all aircraft, 0xC02000 only that type.
        if ((code == CATEGORY_AIRCRAFT ? u.m_uCategory : u.m_uType) != code)
            continue;
        // Either of the two flags is enough for the unit to count as the player's.
        if (byPlayerOnly && !(u.m_uFlags & (RESULTS_FLAG_KILLED | RESULTS_FLAG_PLAYER_CREDIT)))
            continue;
        ++count;
    }
    return count;
}

unsigned CResults::Write(const PPath& folder, const char* name) const
{
    // Written beside the old file and put in its place at the end, so that a
    // write that fails half way keeps the old results whole.
    const std::string temporaryName = std::string(name) + ".tmp";
    PFile file(folder, temporaryName.c_str());
    // A temporary file left by an earlier write would otherwise be in the way of the new one.
    if (file.Exists())
        file.Delete();
    if (!file.Create() || !file.Open(FILE_PERM_READWRITE))
        return 0;

    uint32_t n = WriteStateBytes(&file, m_aHeader, sizeof m_aHeader);
    n += WriteBigEndian32(&file, &m_uReserved);
    n += WriteBigEndian32(&file, &m_fMerchantTonnage);
    n += WriteBigEndian32(&file, &m_fWarshipTonnage);
    n += WriteBigEndian32(&file, &m_nUnitCnt);
    n += WriteBigEndian32(&file, &m_nPlayerIndex);
    for (int i = 0; i < m_nUnitCnt; ++i)
        n += m_aUnits[i].Write(file);
    n += WriteBigEndian32(&file, &m_nObjectiveCnt);
    for (int i = 0; i < m_nObjectiveCnt; ++i)
        n += m_aObjectives[i].Write(file);
    const uint16_t allMet = m_bAllPrimaryMet ? 1 : 0;
    n += WriteBigEndian16(&file, &allMet);
    // Loss and state come from the globals; m_Loss and m_nGameState are filled only by reading and
    // are not written back.
    n += WriteBigEndian32(&file, &g_loss.m_nCause);
    n += WriteBigEndian16(&file, &g_loss.m_uDetail);
    n += WriteBigEndian32(&file, &g_loss.m_uAttackerType);
    n += WriteStateBytes(&file, g_loss.m_szAttackerName, RESULTS_NAME_LENGTH);
    const int16_t state = (int16_t)g_nGameState;
    n += WriteBigEndian16(&file, &state);

    // A write that fell short shows as a file smaller than the sum of what should be in it. The
    // size is taken while the file is still open.
    const bool complete = file.GetSize() == n;
    file.Close();
    PFile target(folder, name);
    // An incomplete file never reaches ReplaceFile. In both cases of failure the temporary is
    // deleted, and 0 tells the caller that nothing was saved.
    if (!complete || !port::ReplaceFile(file.GetPath(), target.GetPath())) {
        LogPrintf("Results: could not write %s\n", target.GetPath());
        file.Delete();
        return 0;
    }
    return n;
}

bool CResults::GetFolder(PPath& folder)
{
    std::string path;
    // The folder is set only when its path could be prepared; a failure of either step gives
    // false.
    return PUserTree::PreparePath(PUserTree::USER_DATA, "Sim/", path) && folder.Set(path.c_str(), nullptr);
}

bool CResults::Read(const PPath& folder, const char* name)
{
    // Cleared before the file is opened, so a missing file also leaves an empty record and not the
    // previous results.
    Clear();
    PFile file(folder, name);
    if (!file.Open(FILE_PERM_READ)) {
        LogPrintf("Results: %s cannot be opened\n", file.GetPath());
        return false;
    }
    const bool ok = Read(file);
    file.Close();
    return ok;
}

bool CResults::Read(PFile& file)
{
    // Repeated here because this overload can also be called directly with an open file.
    Clear();
    UStateReadScope scope(&file);
    // Ends a failed read in one place: a fault the stream already has is kept as the reason, and
    // the given text is raised only when there is none. The record is cleared, so the caller sees
    // no half-filled tables.
    const auto refuse = [&](const char* why) {
        if (!scope.Failed())
            STATE_READ_FAULT(&file, why);
        LogPrintf("Results: %s\n", scope.GetError());
        Clear();
        return false;
    };

    ReadStateBytes(&file, m_aHeader, sizeof m_aHeader);
    ReadBigEndian(&file, &m_uReserved);
    ReadFinite(file, &m_fMerchantTonnage, "merchant tonnage is not a number");
    ReadFinite(file, &m_fWarshipTonnage, "warship tonnage is not a number");
    int32_t units = 0, player = 0;
    ReadBigEndian(&file, &units);
    ReadBigEndian(&file, &player);
    // The counts are looked at only after the stream is known to be good, as a failed read says
    // nothing about them.
    if (scope.Failed())
        return refuse("");
    if (units < 0 || units > RESULTS_UNIT_MAX)
        return refuse("unit count out of range");
    // Index 0 is allowed in an empty table, since it also stands for no player added. With 5
    // units, 4 passes and 5 is refused.
    if (player < 0 || (player >= units && player != 0))
        return refuse("player index out of range");
    // Stops at the first damaged unit; the check after the objective count then refuses the file.
    for (int i = 0; i < units && !scope.Failed(); ++i) {
        m_aUnits[i].Read(file);
        m_nUnitCnt = i + 1;
    }
    m_nPlayerIndex = player;
    int32_t objectives = 0;
    ReadBigEndian(&file, &objectives);
    if (scope.Failed())
        return refuse("");
    if (objectives < 0 || objectives > SIM_OBJECTIVE_MAX)
        return refuse("objective count out of range");
    // The count was checked against the table, so this loop is short even after a fault, which the
    // last check catches.
    for (int i = 0; i < objectives; ++i)
        m_aObjectives[i].Read(file);
    m_nObjectiveCnt = objectives;
    uint16_t allMet = 0;
    ReadBigEndian16(&file, &allMet);
    m_bAllPrimaryMet = allMet != 0;
    ReadBigEndian(&file, &m_Loss.m_nCause);
    ReadBigEndian16(&file, &m_Loss.m_uDetail);
    ReadBigEndian(&file, &m_Loss.m_uAttackerType);
    ReadStateBytes(&file, m_Loss.m_szAttackerName, RESULTS_NAME_LENGTH);
    // This name is stored as a plain block without a length, so nothing in the file guarantees its
    // end; the last byte is forced to NUL.
    m_Loss.m_szAttackerName[RESULTS_NAME_LENGTH - 1] = 0;
    ReadBigEndian16(&file, &m_nGameState);
    // Covers all that was read since the objective count, so a file cut off in its last fields is
    // refused as well.
    if (scope.Failed())
        return refuse("");
    return true;
}
