#pragma once

#include <cstdint>

class PFile;
class PPath;
class RVector3;
class UColor;
struct UPoint;
struct URect;

// Expands the command of a meta expression "#{...}#" in a profile line into
// result, which has room for PROFILE_META_RESULT_SIZE - 1 characters.
typedef void (*UProfileMetaHandler)(void* context, const char* command, char* result);
constexpr int PROFILE_META_RESULT_SIZE = 128;

// Room for a whole value or key of a profile line (a line is at most 255
// characters), terminator included. Callers size their buffers with it.
constexpr int PROFILE_VALUE_LENGTH = 256;

// The keyed settings interface every reader of our text data asks for typed
// values through: a section name, a key and a default for every value. The
// base only answers "not found"; UFileProfile is the implementation over an
// ini-like file.
//
// Every operation that fills a caller's text buffer takes the size of that
// buffer in bytes and never writes past it.
class UProfile
{
public:
    UProfile() = default;
    // Virtual so that a profile deleted through its base is destroyed whole.
    virtual ~UProfile() = default;

    virtual void SetFileName(const PPath& folder, const char* name);
    virtual bool Open();
    virtual void Close();
    virtual const char* GetFileName();
    virtual bool Exists();
    virtual PFile* GetFile();

    // out has maxLen bytes. With a null key, out receives the section's keys,
    // each followed by a NUL, the list ended by one more NUL.
    virtual bool GetString(const char* section, const char* key, char* out, const char* def, int maxLen);
    virtual bool GetInt(const char* section, const char* key, int* out, int def);
    virtual bool GetFloat(const char* section, const char* key, float* out, float def);
    virtual bool GetDouble(const char* section, const char* key, double* out, double def);
    virtual bool GetBool(const char* section, const char* key, bool* out, bool def);
    virtual bool GetKeyCode(const char* section, const char* key, int* out, int def);
    virtual bool GetRect(const char* section, const char* key, URect* out, float scale);
    virtual bool GetVector(const char* section, const char* key, RVector3* out, float scale);
    virtual void GetFloat4(const char* section, const char* key, float* a, float* b, float* c, float* d);
    virtual void GetInt4(const char* section, const char* key, int* a, int* b, int* c, int* d);
    virtual void GetIntArray(const char* section, const char* key, int count, int* out);
    virtual bool GetPoint(const char* section, const char* key, UPoint* out);
    virtual bool GetDoublePair(const char* section, const char* key, double* a, double* b, double scale);
    virtual bool GetFloatPair(const char* section, const char* key, float* a, float* b, float scale);
    virtual bool GetColor(const char* section, const char* key, UColor* out);

    virtual void ParseFloatPair(const char* text, float* a, float* b, float scale);
    virtual void ParseRect(const char* text, URect* out, float scale);
    virtual void ParseVector(const char* text, RVector3* out, float scale);
    virtual void ParseInt4(const char* text, int* a, int* b, int* c, int* d);
    // out has outSize bytes.
    virtual bool GetListItem(const char* text, int index, char* out, int outSize);
    virtual bool GetListInt(const char* text, int index, int* out);
    virtual bool GetListFloat(const char* text, int index, float* out);
    virtual bool GetListDouble(const char* text, int index, double* out);

    virtual bool FindSection(const char* section);

    virtual void WritePreprocessed(const PPath& folder, const char* name);
    virtual void DefineInt(const char* name, int value);
    virtual void SetMetaHandler(UProfileMetaHandler handler, void* context);

    // The scan code of a key name of the keyboard table (without regard to
    // case); -1 when the name is not in the table.
    static int LookUpKeyName(const char* name);
};
