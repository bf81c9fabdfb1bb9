#pragma once

#include <cstdint>

class UStringList;
class PPath;

// What a lookup of a key the store does not hold answers.
constexpr int32_t DIALOG_STATE_NONE = -9999;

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

    // Reads name + ".css" from the folder (which becomes the store's folder
    // when given); with clear the entries held before go first. The entries
    // now held, or 0 when the file cannot be read (an empty one is made).
    int Load(const char* name, PPath* folder, bool clear);
    // The value of the (occurrence + 1)-th entry of the key as a decimal
    // integer; DIALOG_STATE_NONE when there is none.
    int GetInt(const char* key, int occurrence) const;
    int GetIntById(int id, int occurrence) const;
    // Index of that entry, or -1.
    int FindKey(const char* key, int occurrence) const;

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
