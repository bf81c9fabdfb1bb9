#pragma once

#include <cstdint>

#include "engine/UString.h"

class PPath;

// Slots a new list has, and how many a growth adds.
constexpr int STRING_LIST_GROW = 128;

// A growable list of owned strings, with sorting, word wrapping to a pixel
// width and loading from and saving to text files.
class UStringList
{
public:
    UStringList();
    UStringList(const UStringList& other);
    ~UStringList();
    UStringList& operator=(const UStringList& other);

    void Clear();
    // Appends a copy (null adds an empty string); returns the new count.
    int Add(const char* text);
    // index 0..count; returns the new count, 0 when index is out of range.
    int Insert(const char* text, int index);
    // Returns the count (unchanged when index is out of range).
    int Remove(int index);
    // False when text is null or index is out of range.
    bool Set(int index, const char* text);
    void Swap(int i, int j);

    // Fatal "! InBounds(index)" outside 0..count-1.
    UString* GetAt(int index);
    // The element's text; null when out of range.
    const char* GetString(int index) const;
    const char* GetText(int index) const { return GetString(index); }
    // Copies the text into out (outSize bytes, always terminated; cut when
    // longer); an empty text when out of range. Returns out.
    char* CopyString(int index, char* out, int outSize) const;

    // mode 0 ascending, 1 descending, under the string comparisons.
    void Sort(int mode);
    // Sorts like Sort and makes every swap in other too, so that the two
    // lists stay paired; nothing happens unless both have the same count.
    void SortWith(int mode, UStringList& other);
    // Whether an element equals text, under the string comparisons.
    bool Contains(const UString& text) const { return Find(text) >= 0; }
    // The index of the first element equal to text; -1 when none is.
    int Find(const UString& text) const;
    // Element i read as a decimal number the way atoi reads it; 0 when out of
    // range.
    int GetInt(int index) const;

    // Wraps text to a pixel width in a font and adds the lines. With separate
    // false and firstLine below the count, the last element is continued.
    int AddWrapped(const char* text, int width, int font, int firstLine, bool separate);

    int LoadFile(const PPath& folder, const char* name, bool clear);
    // Adds the names of the folder's files "*.<extension>" (at most 128; none
    // beginning with '~'; without their extension when asked); the count.
    int AddFiles(PPath& folder, const char* extension, bool clear, bool cutExtension);
    int LoadText(const PPath& folder, const char* name, int width, int font, bool clear, bool separate);
    bool SaveFile(const PPath& folder, const char* name) const;

    int GetCount() const { return m_nCount; }
    int GetCapacity() const { return m_nCapacity; }
    bool InBounds(int index) const { return index >= 0 && index < m_nCount; }

private:
    // Makes room for one more element.
    void Grow();
    UString* NewElement(const char* text);

    UString** m_elems = nullptr;
    int32_t m_nCount = 0;
    int32_t m_nCapacity = 0;
};
