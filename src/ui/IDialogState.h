#pragma once

#include <cstdint>

class UStringList;
class PPath;

// The dialog state store: saved control states by key, shared by all dialogs.
// The application makes one at start and clears and deletes it at the end.
class IDialogState
{
public:
    IDialogState();
    ~IDialogState();

    IDialogState(const IDialogState&) = delete;
    IDialogState& operator=(const IDialogState&) = delete;

    // Empties both lists.
    void Clear();
    int GetCount() const;

    UStringList* m_pKeys;
    UStringList* m_pValues;
    PPath* m_pFolder = nullptr;
    char m_sFileName[64];
    bool m_bDirty = false;
    bool m_bLoaded = false;
};

extern IDialogState* g_pDialogState;

// Logs the label (when given) and a blank, then the process's free and used
// virtual and physical memory in kilobytes.
void LogMemoryStatus(const char* label);
// The physical memory available now, in bytes. Figures are 64-bit: the
// machines this runs on have more than 4 GiB of memory and address space.
uint64_t GetAvailablePhysicalMemory();
