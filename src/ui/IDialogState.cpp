#include "ui/IDialogState.h"

#include "engine/PLog.h"
#include "engine/UStringList.h"

#include <cstdio>
#include <cstring>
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
    if (virtUsed > virtTotal)
        virtUsed = virtTotal;
    LogPrintf(
        "### Memory Status -- Virtual (Free: %lluk  Used: %lluk)  Physical (Free: %lluk  Used: %lluk)\n",
        ToKilobytes(virtTotal - virtUsed), ToKilobytes(virtUsed), ToKilobytes(physFree),
        ToKilobytes(physTotal - physFree));
}
