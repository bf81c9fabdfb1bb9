// The career file (big-endian, a 282-byte header and the history entries)
// and Shell.dat, which tells the shell after a mission where it came from.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "campaign/CCamDB.h"
#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/PUserTree.h"
#include "engine/UFileProfile.h"
#include "engine/UStateStream.h"
#include "engine/UStringList.h"
#include "port/PortFile.h"
#include "sim/game/CResults.h"

namespace {

// The smallest history entry: fixed fields, counts and the saved game name.
constexpr uint32_t ENTRY_SIZE_MIN = 16 + CAM_AWARD_CNT + 16 + 6 + 2 + 2 + 6 + 2 + CAM_SAVED_GAME_LENGTH;
// Two 16-bit values and one 32-bit value, 2 + 2 + 4 bytes, as WriteEntry lays out a played
// scenario. ReadEntry multiplies the stored count by it to see whether the slots can fit in what
// is left of the file.
constexpr uint32_t SLOT_SIZE = 8;
constexpr uint32_t CAREER_READ_BUFFER = 64u << 10;

// A career's name becomes its file name, and it goes between quotes on the
// sim's command line.
bool IsCareerName(const char* name)
{
    // The null test comes first because the tests behind it read the string. The length must stay
    // below CAM_NAME_LENGTH so that the name and its closing zero fit the header's text field.
    // LoadCareer puts the campaign name found in a file through the same test.
    return name != nullptr && PUserTree::IsPlainFileName(name) && std::strchr(name, '"') == nullptr
        && std::strstr(name, "..") == nullptr && std::strlen(name) < CAM_NAME_LENGTH;
}

// Expects a name that IsCareerName has accepted, which the callers check first; a null pointer
// would be undefined behaviour here.
std::string CareerFileName(const char* name)
{
    return std::string(name) + ".usr";
}

// The career's bytes gather here and go to the file in large writes; the
// records kept in the results file's own form are written by their writers
// in between.
class CareerSink
{
public:
    // Keeps only a reference, so the file must be open and outlive the sink. It must also stand at
    // position zero, because Complete compares the file position with the count of bytes sent
    // through this sink.
    explicit CareerSink(PFile& file)
        : m_file(file)
    {
    }
    ~CareerSink() { Flush(); }
    void U16(uint16_t v)
    {
        // High byte first: 0x1234 goes out as 12 34. U32 builds on this with the high half first,
        // so 0x12345678 becomes 12 34 56 78.
        m_bytes.push_back(uint8_t(v >> 8));
        m_bytes.push_back(uint8_t(v));
    }
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void U32(uint32_t v)
    {
        U16(uint16_t(v >> 16));
        U16(uint16_t(v));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float v)
    {
        // The bit pattern is copied, not converted: 1.0f is 0x3F800000 and goes out as 3F 80 00
        // 00. ReadFiniteFloat takes the tonnages back in this form.
        uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    void Bytes(const void* data, size_t n)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), p, p + n);
    }
    // A fixed text field: the text and zeros behind it.
    void Chars(const char* text, size_t length)
    {
        // At most length - 1 characters are taken, so the field ends in at least one zero even
        // when the text is too long. With a length of 8, "ABC" gives 3 characters and 5 zeros, and
        // a text of ten characters is cut to 7 and one zero. The length must not be 0.
        const size_t n = strnlen(text, length - 1);
        Bytes(text, n);
        m_bytes.insert(m_bytes.end(), length - n, 0);
    }
    // Hands back the file so that a record's own writer can be called on it. The gathered bytes
    // have to go out before such a call, or the record would land in front of fields that belong
    // before it.
    PFile& Flush()
    {
        if (!m_bytes.empty()) {
            const uint32_t n = static_cast<uint32_t>(m_bytes.size());
            // A short write sets the flag for good; later writes that succeed do not clear it. The
            // total still grows by the full count, so it holds what should be in the file, not
            // what got there.
            m_bFailed |= m_file.Write(m_bytes.data(), n) != n;
            m_uTotal += n;
        }
        m_bytes.clear();
        return m_file;
    }
    // The bytes a record wrote straight to the file.
    void Wrote(int n) { m_uTotal += static_cast<uint32_t>(n); }
    // Whether every byte reached the file: a short write (a full disk) and a
    // record that could not put all of its bytes down both show here.
    bool Complete()
    {
        // The bytes still waiting have to be written before the test, or the file position would
        // fall short of a career that is in fact whole.
        Flush();
        return !m_bFailed && m_file.Tell() == static_cast<int32_t>(m_uTotal);
    }

private:
    PFile& m_file;
    std::vector<uint8_t> m_bytes;
    uint32_t m_uTotal = 0;
    bool m_bFailed = false;
};

// The file carries no tags or field lengths, so the order and width of each write here must match
// ReadEntry exactly. A change to one of the two needs the same change in the other.
void WriteEntry(CareerSink& f, const CCamHistoryEntry& e)
{
    f.I16(e.m_nScenario);
    f.U16(e.m_uFlags);
    f.I16(e.m_nAward);
    f.I16(e.m_nReserved1);
    // The score comes before the second and third reserved fields in the file.
    f.U16(e.m_uScore);
    f.I16(e.m_nReserved2);
    f.I16(e.m_nReserved3);
    f.I16(e.m_uFlagShipID);
    f.Bytes(e.m_aAwards, CAM_AWARD_CNT);
    f.F32(e.m_fTonnageA);
    f.F32(e.m_fTonnageB);
    f.I32(e.m_nDate);
    f.I32(e.m_nPlayedOn);
    const CCamBlockState& b = e.m_Block;
    // ReadEntry refuses a count outside 0 to CAM_BLOCK_SLOTS, so the count is clamped to keep the
    // saved career loadable: -1 is written as 0. The loop below runs on the clamped value too, so
    // that the count and the slots behind it agree.
    const int16_t played = std::max<int16_t>(0, std::min<int16_t>(b.m_nPlayed, CAM_BLOCK_SLOTS));
    f.I16(played);
    f.I16(b.m_nBlock);
    f.I16(b.m_nCommandID);
    for (int i = 0; i < played; ++i) {
        f.I16(b.m_aSlots[i].m_nScenario);
        f.I16(b.m_aSlots[i].m_nReserved);
        f.I32(b.m_aSlots[i].m_nDate);
    }
    f.U16(static_cast<uint16_t>(e.m_aUnits.size()));
    for (const CCamUnitStatus& u : e.m_aUnits) {
        f.I16(u.m_nFlags);
        f.I16(u.m_nID);
        f.I16(u.m_nCondition);
        f.Bytes(&u.m_uKind, 1);
        f.Bytes(&u.m_uHistoryIndex, 1);
        f.I16(u.m_nValueA);
        f.I32(u.m_nValueB);
        f.U32(u.m_aPosition[0]);
        f.U32(u.m_aPosition[1]);
        f.Chars(u.m_szName, CAM_NAME_LENGTH);
    }
    // The number of player boats, fixed at 1; ReadEntry refuses any other value.
    f.U16(1);
    f.I16(e.m_PlayerBoat.m_nNation);
    f.I16(e.m_PlayerBoat.m_nID);
    // Tells the reader whether a unit record follows. Without a record the objective count comes
    // next.
    f.U16(e.m_PlayerBoat.m_pUnitStatus ? 1 : 0);
    if (e.m_PlayerBoat.m_pUnitStatus)
        f.Wrote(e.m_PlayerBoat.m_pUnitStatus->Write(f.Flush()));
    f.U16(static_cast<uint16_t>(e.m_aObjectives.size()));
    if (!e.m_aObjectives.empty()) {
        // One flush is enough for the whole loop, since the objectives write straight to the file
        // and nothing gathers in the sink between them.
        PFile& file = f.Flush();
        for (const ResultsObjective& o : e.m_aObjectives)
            f.Wrote(o.Write(file));
    }
    f.Chars(e.m_szSavedGame, CAM_SAVED_GAME_LENGTH);
}

// A value that is infinite or not a number becomes 0 and marks the stream as failed, so the whole
// career is refused and not just this field.
bool ReadFiniteFloat(PFile& f, float* out, const char* what)
{
    ReadBigEndian(&f, out);
    if (std::isfinite(*out))
        return true;
    *out = 0.0f;
    STATE_READ_FAULT(&f, what);
    return false;
}

// One entry; false at the first count that cannot be or bytes that run out.
bool ReadEntry(PFile& f, CCamHistoryEntry& e)
{
    // The plain reads are not checked one by one. A failure stays with the stream and is asked for
    // at the end; the counts and flags are checked at once because loops and allocations depend on
    // them.
    ReadBigEndian16(&f, &e.m_nScenario);
    ReadBigEndian16(&f, &e.m_uFlags);
    ReadBigEndian16(&f, &e.m_nAward);
    ReadBigEndian16(&f, &e.m_nReserved1);
    ReadBigEndian16(&f, &e.m_uScore);
    ReadBigEndian16(&f, &e.m_nReserved2);
    ReadBigEndian16(&f, &e.m_nReserved3);
    ReadBigEndian16(&f, &e.m_uFlagShipID);
    ReadStateBytes(&f, e.m_aAwards, CAM_AWARD_CNT);
    if (!ReadFiniteFloat(f, &e.m_fTonnageA, "tonnage is not a number")
        || !ReadFiniteFloat(f, &e.m_fTonnageB, "tonnage is not a number"))
        return false;
    ReadBigEndian(&f, &e.m_nDate);
    ReadBigEndian(&f, &e.m_nPlayedOn);
    // Accepts -1 and the indices 0 to CAM_AWARD_CNT - 1.
    if (e.m_nAward < -1 || e.m_nAward >= CAM_AWARD_CNT) {
        STATE_READ_FAULT(&f, "award out of range");
        return false;
    }
    CCamBlockState& b = e.m_Block;
    ReadBigEndian16(&f, &b.m_nPlayed);
    ReadBigEndian16(&f, &b.m_nBlock);
    ReadBigEndian16(&f, &b.m_nCommandID);
    // The count bounds the writes into m_aSlots, so it is checked before the loop. It must also be
    // covered by the bytes left: 5 played scenarios need 5 * 8 = 40 bytes.
    if (b.m_nPlayed < 0 || b.m_nPlayed > CAM_BLOCK_SLOTS || b.m_nPlayed * SLOT_SIZE > StateBytesLeft(&f)) {
        STATE_READ_FAULT(&f, "played scenario count out of range");
        return false;
    }
    for (int i = 0; i < b.m_nPlayed; ++i) {
        ReadBigEndian16(&f, &b.m_aSlots[i].m_nScenario);
        ReadBigEndian16(&f, &b.m_aSlots[i].m_nReserved);
        ReadBigEndian(&f, &b.m_aSlots[i].m_nDate);
    }
    uint16_t units = 0;
    ReadBigEndian16(&f, &units);
    // Checked before the resize, so that a damaged count cannot ask for memory the file has no
    // data for.
    if (units > CAM_UNIT_STATUS_MAX
        || units * static_cast<uint32_t>(CAM_UNIT_STATUS_SIZE) > StateBytesLeft(&f)) {
        STATE_READ_FAULT(&f, "unit status count out of range");
        return false;
    }
    e.m_aUnits.resize(units);
    for (CCamUnitStatus& u : e.m_aUnits) {
        ReadBigEndian16(&f, &u.m_nFlags);
        ReadBigEndian16(&f, &u.m_nID);
        ReadBigEndian16(&f, &u.m_nCondition);
        ReadStateByte(&f, &u.m_uKind);
        ReadStateByte(&f, &u.m_uHistoryIndex);
        ReadBigEndian16(&f, &u.m_nValueA);
        ReadBigEndian(&f, &u.m_nValueB);
        ReadBigEndian(&f, &u.m_aPosition[0]);
        ReadBigEndian(&f, &u.m_aPosition[1]);
        ReadStateChars(&f, u.m_szName, CAM_NAME_LENGTH);
    }
    uint16_t boats = 0;
    ReadBigEndian16(&f, &boats);
    if (boats != 1) {
        STATE_READ_FAULT(&f, "player boat count is not 1 (nCnt != 1)");
        return false;
    }
    ReadBigEndian16(&f, &e.m_PlayerBoat.m_nNation);
    ReadBigEndian16(&f, &e.m_PlayerBoat.m_nID);
    uint16_t hasRecord = 0;
    ReadBigEndian16(&f, &hasRecord);
    if (hasRecord > 1) {
        STATE_READ_FAULT(&f, "player boat record flag out of range");
        return false;
    }
    if (hasRecord) {
        e.m_PlayerBoat.m_pUnitStatus = std::make_unique<ResultsUnitRecord>();
        // The record's reader reports through the stream, so the failure is asked for right after
        // it, before the objective count is read from a position that may be wrong.
        e.m_PlayerBoat.m_pUnitStatus->Read(f);
        if (StateReadFailed(&f))
            return false;
    }
    uint16_t objectives = 0;
    ReadBigEndian16(&f, &objectives);
    // Six bytes are reckoned for each objective, so a count of 10 needs at least 60 bytes left.
    if (objectives > SIM_OBJECTIVE_MAX || objectives * 6u > StateBytesLeft(&f)) {
        STATE_READ_FAULT(&f, "objective count out of range");
        return false;
    }
    e.m_aObjectives.resize(objectives);
    for (ResultsObjective& o : e.m_aObjectives)
        o.Read(f);
    ReadStateChars(&f, e.m_szSavedGame, CAM_SAVED_GAME_LENGTH);
    // The name goes into a path; one that is not a bare name is dropped.
    if (e.m_szSavedGame[0] != '\0') {
        // A copy is passed on, so that the setter is not given a pointer into the entry's own
        // m_szSavedGame.
        const std::string kept = e.m_szSavedGame;
        e.SetSavedGame(kept.c_str());
    }
    return !StateReadFailed(&f);
}

} // namespace

// ---- the file layout

bool CCamDatabase::WriteCareer(PFile& file) const
{
    CareerSink f(file);
    f.U32(m_uVersion);
    f.I32(m_nCreated);
    f.I32(m_nCreated2);
    f.U32(m_uRealismBits);
    f.F32(m_fVulnerability);
    f.I32(m_nCurrent);
    f.Chars(m_sCareerName.GetString(), CAM_NAME_LENGTH);
    f.Chars(m_sCampaignName.GetString(), CAM_NAME_LENGTH);
    f.Chars(m_szInsignia, CAM_INSIGNIA_LENGTH);
    f.U16(static_cast<uint16_t>(m_aHistory.size()));
    for (const CCamHistoryEntry& entry : m_aHistory)
        WriteEntry(f, entry);
    return f.Complete();
}

// Reads the header and then the entries in the order WriteCareer puts them down. On any failure
// the history is left empty and false comes back, but the header members may already hold values
// from the refused file.
bool CCamDatabase::ReadCareer(PFile& f)
{
    m_aHistory.clear();
    UStateReadScope scope(&f);
    char name[CAM_NAME_LENGTH];
    ReadBigEndian(&f, &m_uVersion);
    ReadBigEndian(&f, &m_nCreated);
    ReadBigEndian(&f, &m_nCreated2);
    ReadBigEndian(&f, &m_uRealismBits);
    float scale = 1.0f;
    ReadBigEndian(&f, &scale);
    // A scale that is not finite falls back to 1.0 and does not refuse the career, unlike the
    // tonnages of an entry.
    m_fVulnerability = std::isfinite(scale) ? scale : 1.0f;
    int32_t current = 0;
    ReadBigEndian(&f, &current);
    ReadStateChars(&f, name, CAM_NAME_LENGTH);
    // This second read overwrites the career name just read into the same buffer, which is only
    // stepped over: the name in force is the one LoadCareer was asked for. The campaign name is
    // the one kept.
    ReadStateChars(&f, name, CAM_NAME_LENGTH);
    m_sCampaignName = name;
    ReadStateChars(&f, m_szInsignia, CAM_INSIGNIA_LENGTH);
    uint16_t count = 0;
    ReadBigEndian16(&f, &count);
    if (!scope.Failed() && (count > CAM_HISTORY_MAX || count * ENTRY_SIZE_MIN > StateBytesLeft(&f)))
        STATE_READ_FAULT(&f, "history entry count out of range");
    // ReadEntry's result can be ignored because each way it returns false also marks the stream as
    // failed, which ends this loop. The half-read entry it leaves behind is cleared below.
    for (int i = 0; i < count && !scope.Failed(); ++i) {
        m_aHistory.emplace_back();
        ReadEntry(f, m_aHistory.back());
    }
    if (scope.Failed()) {
        LogPrintf("CCamDB: career refused: %s\n", scope.GetError());
        m_aHistory.clear();
        return false;
    }
    m_nCurrent = current;
    const int n = GetHistoryCount();
    // The current patrol should be the last entry. With 5 entries a stored index of 4 is in step;
    // a stored 6 sets the flag and is pulled back to 4. An empty history gives -1.
    m_bOutOfStep = n != m_nCurrent + 1;
    if (m_bOutOfStep)
        m_nCurrent = n - 1;
    return true;
}

// Leaves either the new career under fileName or the old one untouched. For "Name.usr" the bytes
// first go to "~Name.usr" in the same folder.
bool CCamDatabase::WriteCareerAs(const char* fileName) const
{
    if (!m_CareerFolder.IsValid())
        return false;
    // Written beside the career and put in its place, so that a failed write
    // keeps the old career and a shorter one leaves no stale tail.
    const std::string temporaryName = std::string("~") + fileName;
    PFile file(m_CareerFolder, temporaryName.c_str());
    // Clears away a temporary file left by an earlier attempt.
    if (file.Exists())
        file.Delete();
    if (!file.Create() || !file.Open(FILE_PERM_READWRITE)) {
        LogPrintf("CCamDB: %s cannot be written\n", temporaryName.c_str());
        return false;
    }
    // Only a career whose every byte is on the disk takes the old one's place.
    const bool written = WriteCareer(file) && file.Flush();
    file.Close();
    PFile target(m_CareerFolder, fileName);
    // The replacement is tried only when the writing succeeded, so an incomplete file never gets
    // near the old career.
    if (!written || !port::ReplaceFile(file.GetPath(), target.GetPath())) {
        LogPrintf("CCamDB: could not write %s; the career on disk is kept as it was\n", target.GetPath());
        file.Delete();
        return false;
    }
    return true;
}

// ---- operations on careers

bool CCamDatabase::NewCareer(const char* name, const char* campaign)
{
    // The open career is saved and closed before the new name is even checked, so a refused name
    // still leaves no career open.
    if (m_bOpen)
        SaveCareer();
    Close();
    if (!IsCareerName(name) || campaign == nullptr || !m_CareerFolder.IsValid())
        return false;
    m_sCareerName = name;
    m_sCampaignName = campaign;
    if (!OpenCampaign())
        return false;
    const std::string fileName = CareerFileName(name);
    auto file = std::make_unique<PFile>(m_CareerFolder, fileName.c_str());
    // A career of the same name is replaced. This comes after OpenCampaign, so a campaign that
    // cannot be opened does not cost the player the old file.
    if (file->Exists() && !file->Delete())
        return false;
    // An empty file is created now because SaveCareer refuses to work unless the career's file
    // exists.
    if (!file->Create()) {
        LogPrintf("CCamDB: career %s cannot be created\n", fileName.c_str());
        return false;
    }
    m_pFile = std::move(file);
    m_aHistory.emplace_back();
    if (!m_aHistory.back().InitFrom(nullptr, *m_pProfile, *this)) {
        LogPrintf("CCamDB: campaign %s offers no first patrol\n", campaign);
        // Removes the empty file made above, so that no career without a patrol stays in the
        // folder.
        m_pFile->Delete();
        Close();
        return false;
    }
    UpdateScenarioFile();
    // The career counts as open only once its first save has succeeded.
    m_bOpen = SaveCareer();
    if (!m_bOpen)
        Close();
    return m_bOpen;
}

// The open career is saved first, so loading the one that is already open reads back its latest
// state.
bool CCamDatabase::LoadCareer(const char* name)
{
    if (m_bOpen)
        SaveCareer();
    Close();
    // Reset here because the early returns below never reach ReadCareer, which would otherwise
    // leave the flag of the previous career standing.
    m_bOutOfStep = false;
    if (!IsCareerName(name))
        return false;
    m_sCareerName = name;
    const std::string fileName = CareerFileName(name);
    auto file = std::make_unique<PFile>(m_CareerFolder, fileName.c_str());
    if (!file->Open(FILE_PERM_READ, CAREER_READ_BUFFER))
        return false;
    const bool read = ReadCareer(*file);
    file->Close();
    if (!read)
        return false;
    // The file is already closed; it is kept for its name and for the existence test in
    // SaveCareer.
    m_pFile = std::move(file);
    // The campaign name comes out of the file, so it is checked before OpenCampaign works with it.
    // A career without entries has no current patrol and is refused.
    if (!IsCareerName(m_sCampaignName.GetString()) || !OpenCampaign() || m_aHistory.empty()) {
        Close();
        return false;
    }
    UpdateScenarioFile();
    m_bOpen = true;
    return true;
}

// Does nothing once the career's file has gone from the disk, so a save does not bring back a
// career deleted from outside.
bool CCamDatabase::SaveCareer()
{
    if (m_pFile == nullptr || !m_pFile->Exists())
        return false;
    return WriteCareerAs(m_pFile->GetFileName());
}

// Writes a copy only: m_pFile and m_sCareerName stay, and later saves go to the first file. The
// copy's header still holds the old name, which does no harm because ReadCareer steps over it.
bool CCamDatabase::SaveCareerAs(const char* name)
{
    if (m_pFile == nullptr || !m_pFile->Exists() || !IsCareerName(name))
        return false;
    return WriteCareerAs(CareerFileName(name).c_str());
}

void CCamDatabase::DeleteCareer(const char* name)
{
    if (!IsCareerName(name))
        return;
    // An open career is let go before its file is deleted below.
    if (m_bOpen && m_sCareerName == name) {
        SaveCareer();
        Close();
    }
    PFile file(m_CareerFolder, CareerFileName(name).c_str());
    if (file.Exists())
        file.Delete();
}

void CCamDatabase::SaveAndClose()
{
    if (m_bOpen && m_pFile != nullptr) {
        SaveCareer();
        Close();
    }
}

// Writes three lines, each ended by CR LF: the career name, the scenario file with its campaign
// folder, and the word "true". A folder "A/B" and a file "P.sdf" give "A/B/P.sdf"; the slash is
// added only where the folder text lacks one.
bool CCamDatabase::SaveShellDat()
{
    std::string path = m_CampaignFolder.GetText();
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += m_sScenarioFile.GetString();
    const std::string text = std::string(m_sCareerName.GetString()) + "\r\n" + path + "\r\ntrue\r\n";
    if (!PUserTree::WriteFile(PUserTree::USER_DATA, "Shell/Shell.dat", text.data(), text.size())) {
        LogPrintf("CCamDB: Shell.dat could not be written\n");
        return false;
    }
    return true;
}
