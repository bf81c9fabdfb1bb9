/*
 * Keeps dialog settings as pairs of strings loaded from a text file, and reports memory figures.
 * Load fills m_pKeys and m_pValues in step, so an index found by FindKey in the first list is
 * valid for GetInt in the second. A key may occur more than once, and occurrence picks which one
 * is meant. The free functions at the end use none of this state and get their numbers from Linux.
 */
#include "ui/IDialogState.h"

#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UStringList.h"
#include "port/PortFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/sysinfo.h>

IDialogState* g_pDialogState = nullptr;

IDialogState::IDialogState()
    : m_pKeys(new UStringList)
    , m_pValues(new UStringList)
{
    m_sFileName[0] = '\0';
}

IDialogState::~IDialogState()
{
    delete m_pKeys;
    delete m_pValues;
}

void IDialogState::Clear()
{
    if (m_pKeys != nullptr)
        m_pKeys->Clear();
    if (m_pValues != nullptr)
        m_pValues->Clear();
}

int IDialogState::GetCount() const
{
    return m_pKeys != nullptr ? m_pKeys->GetCount() : 0;
}

int IDialogState::Load(const char* name, PPath* folder, bool clear)
{
    // The pointer is kept, not a copy of the path, so the folder must outlive later loads. It is
    // stored before the name is checked, so a call with a null name just sets the folder.
    if (folder != nullptr)
        m_pFolder = folder;
    if (name == nullptr)
        return 0;
    // Without clear, new pairs go after the old ones, and occurrence 0 of a repeated key still
    // finds the older value.
    if (clear)
        Clear();
    std::snprintf(m_sFileName, sizeof(m_sFileName), "%.59s.css", name);
    if (m_pKeys == nullptr || m_pValues == nullptr || m_pFolder == nullptr || m_sFileName[0] == '\0')
        return 0;
    const PFile file(*m_pFolder, m_sFileName);
    std::string data;
    if (!port::ReadWholeFile(file.GetPath(), data)) {
        // The next load finds an empty file.
        port::FileCreateNew(file.GetPath());
        return 0;
    }
    // Whole lines, each ended by CR, LF or both; the first empty line ends
    // what the store reads.
    size_t pos = 0;
    const size_t size = data.size();
    while (pos < size) {
        size_t end = pos;
        while (end < size && data[end] != '\r' && data[end] != '\n')
            ++end;
        if (end == pos)
            break;
        const std::string line = data.substr(pos, end - pos);
        // Steps onto the LF of a CR LF pair; otherwise that LF would look like an empty line and
        // end the reading.
        if (end < size && data[end] == '\r' && end + 1 < size && data[end + 1] == '\n')
            ++end;
        pos = end + 1;
        // Tokens at blanks, commas and tabs: key, "=", value.
        std::string tokens[3];
        int count = 0;
        size_t i = 0;
        // The sign needs separators around it: "12 = 3" gives key 12 and value 3, while "12=3" is
        // one token, so the key is "12=3" and the value is empty.
        while (i < line.size() && count < 3) {
            while (i < line.size() && (line[i] == ' ' || line[i] == ',' || line[i] == '\t'))
                ++i;
            if (i >= line.size())
                break;
            const size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != ',' && line[i] != '\t')
                ++i;
            tokens[count++] = line.substr(start, i - start);
        }
        // Both lists get an entry for every line read, even if tokens are missing, which keeps
        // their indices in step.
        m_pKeys->Add(tokens[0].c_str());
        m_pValues->Add(tokens[2].c_str());
    }
    if (GetCount() > 0)
        m_bLoaded = true;
    return GetCount();
}

int IDialogState::FindKey(const char* key, int occurrence) const
{
    if (key == nullptr || m_pKeys == nullptr)
        return -1;
    int seen = 0;
    for (int i = 0; i < m_pKeys->GetCount(); ++i) {
        const char* text = m_pKeys->GetString(i);
        // seen goes up on matches alone, starting from 0: with keys 5, 7, 5, occurrence 1 of "5"
        // returns index 2.
        if (text != nullptr && std::strcmp(text, key) == 0 && seen++ == occurrence)
            return i;
    }
    return -1;
}

int IDialogState::GetInt(const char* key, int occurrence) const
{
    const int index = FindKey(key, occurrence);
    if (index < 0 || m_pValues == nullptr || index >= m_pValues->GetCount())
        return DIALOG_STATE_NONE;
    const char* value = m_pValues->GetString(index);
    // An empty or non-numeric value reads as 0, unlike a missing key, which gives
    // DIALOG_STATE_NONE.
    return value != nullptr ? static_cast<int>(std::strtol(value, nullptr, 10)) : 0;
}

int IDialogState::GetIntById(int id, int occurrence) const
{
    char key[16];
    std::snprintf(key, sizeof(key), "%d", id);
    return GetInt(key, occurrence);
}

namespace {

unsigned long long ToKilobytes(uint64_t bytes)
{
    return static_cast<unsigned long long>(bytes / 1024);
}

// The process's virtual memory in use (VmSize), in bytes; 0 when unknown.
uint64_t VirtualUsed()
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr)
        return 0;
    char line[256];
    uint64_t kb = 0;
    while (std::fgets(line, sizeof(line), f) != nullptr) {
        unsigned long long value = 0;
        if (std::sscanf(line, "VmSize: %llu kB", &value) == 1) {
            kb = value;
            break;
        }
    }
    std::fclose(f);
    return kb * 1024;
}

} // namespace

uint64_t GetAvailablePhysicalMemory()
{
    struct sysinfo info;
    if (sysinfo(&info) != 0)
        return 0;
    // freeram is counted in units of mem_unit bytes. The cast comes first so that the product is
    // 64 bits wide.
    return static_cast<uint64_t>(info.freeram) * info.mem_unit;
}

void LogMemoryStatus(const char* label)
{
    if (label != nullptr)
        LogPrintf("%s ", label);
    uint64_t physTotal = 0, physFree = 0;
    struct sysinfo info;
    if (sysinfo(&info) == 0) {
        physTotal = static_cast<uint64_t>(info.totalram) * info.mem_unit;
        physFree = static_cast<uint64_t>(info.freeram) * info.mem_unit;
    }
    // The address space the process may use: its limit, or the user half of
    // the 47-bit address space when unlimited.
    uint64_t virtTotal = 1ull << 47;
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        virtTotal = limit.rlim_cur;
    uint64_t virtUsed = VirtualUsed();
    // Keeps the unsigned subtraction below from wrapping around when usage exceeds the limit.
    if (virtUsed > virtTotal)
        virtUsed = virtTotal;
    LogPrintf(
        "### Memory Status -- Virtual (Free: %lluk  Used: %lluk)  Physical (Free: %lluk  Used: %lluk)\n",
        ToKilobytes(virtTotal - virtUsed), ToKilobytes(virtUsed), ToKilobytes(physFree),
        ToKilobytes(physTotal - physFree));
}
