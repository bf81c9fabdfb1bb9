#pragma once

#include <cstdint>

class PPath;

// A string table: token and text pairs from a text file of "token|text" lines,
// kept sorted by token without regard to letter case and looked up by a binary
// search over the whole power-of-two table.
class UTokenTable
{
public:
    struct Entry
    {
        char* token; // null in an empty entry
        char* text;
    };

    // iMax must be a power of two; anything else is fatal ("iMax != 1").
    explicit UTokenTable(int iMax);
    ~UTokenTable();

    UTokenTable(const UTokenTable&) = delete;
    UTokenTable& operator=(const UTokenTable&) = delete;

    // Adds every pair of the file; false (table unchanged) when it cannot be
    // opened. A line without '|' is fatal ("pSeparator == 0").
    bool Load(const PPath& folder, const char* name);
    // Inserts copies in order; a duplicate token (any case) or a full table is fatal.
    void Add(const char* token, const char* text);
    // The entry index of the token, -1 when absent (fatal with insist).
    int Find(const char* token, bool insist) const;
    // The text of the token, null when absent (fatal with insist).
    const char* GetText(const char* token, bool insist) const;

    int GetMax() const { return nListMax; }
    const Entry& GetEntry(int i) const { return m_aEntries[i]; }

private:
    int32_t nListMax;
    Entry* m_aEntries = nullptr;
};
