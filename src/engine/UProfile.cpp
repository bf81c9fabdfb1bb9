/*
 * Gives the settings interface a base that finds nothing, plus one working piece: turning a key's
 * name into its scan code. The getters and parsers that are stubs here neither store a default nor
 * touch the caller's output, so a caller holding a bare base keeps whatever its variables held.
 * GetKeyCode is the exception: it stores the default, fetches the text through the virtual
 * GetString and hands it to LookUpKeyName. A derived class that overrides GetString therefore gets
 * key codes without overriding GetKeyCode.
 */
#include "engine/UProfile.h"

#include "engine/PLog.h"

namespace {

// Keys are named in our data files by these names; several names share a
// code (Alt and Cmd, Ins and Help, PrtSc and F13, Pause and F15). The first
// match in this order wins.
struct SKeyName
{
    const char* sName;
    int nCode;
};

// Lookups go from name to code only, so two names may share a code without conflict. The # is part
// of the name: "7" gives 0x08 while "#7" gives 0x47. Some pairs lie 0x80 apart, such as Return
// 0x1C and #Enter 0x9C, so a code needs the full range of a byte.
const SKeyName c_aKeyNames[] = {
    { "Bksp", 0x0E },
    { "Tab", 0x0F },
    { "[", 0x1A },
    { "]", 0x1B },
    { "Return", 0x1C },
    { "LShift", 0x2A },
    { "RShift", 0x36 },
    { "Alt", 0x38 },
    { "Cmd", 0x38 },
    { "LCtl", 0x1D },
    { "RCtl", 0x9D },
    { "Opt", 0xDB },
    { "Pause", 0x66 },
    { "Caps", 0x3A },
    { "Esc", 0x01 },
    { "Space", 0x39 },
    { "PgUp", 0xC9 },
    { "PgDn", 0xD1 },
    { "End", 0xCF },
    { "Home", 0xC7 },
    { "LArrow", 0xCB },
    { "UArrow", 0xC8 },
    { "RArrow", 0xCD },
    { "DArrow", 0xD0 },
    { "PrtSc", 0x64 },
    { "Ins", 0xD2 },
    { "Del", 0xD3 },
    { "Help", 0xD2 },
    { "-", 0x0C },
    { "~", 0x29 },
    { "=", 0x0D },
    { "\\", 0x2B },
    { ";", 0x27 },
    { "'", 0x28 },
    { ",", 0x33 },
    { ".", 0x34 },
    { "/", 0x35 },
    { "0", 0x0B },
    { "1", 0x02 },
    { "2", 0x03 },
    { "3", 0x04 },
    { "4", 0x05 },
    { "5", 0x06 },
    { "6", 0x07 },
    { "7", 0x08 },
    { "8", 0x09 },
    { "9", 0x0A },
    { "A", 0x1E },
    { "B", 0x30 },
    { "C", 0x2E },
    { "D", 0x20 },
    { "E", 0x12 },
    { "F", 0x21 },
    { "G", 0x22 },
    { "H", 0x23 },
    { "I", 0x17 },
    { "J", 0x24 },
    { "K", 0x25 },
    { "L", 0x26 },
    { "M", 0x32 },
    { "N", 0x31 },
    { "O", 0x18 },
    { "P", 0x19 },
    { "Q", 0x10 },
    { "R", 0x13 },
    { "S", 0x1F },
    { "T", 0x14 },
    { "U", 0x16 },
    { "V", 0x2F },
    { "W", 0x11 },
    { "X", 0x2D },
    { "Y", 0x15 },
    { "Z", 0x2C },
    { "#0", 0x52 },
    { "#1", 0x4F },
    { "#2", 0x50 },
    { "#3", 0x51 },
    { "#4", 0x4B },
    { "#5", 0x4C },
    { "#6", 0x4D },
    { "#7", 0x47 },
    { "#8", 0x48 },
    { "#9", 0x49 },
    { "#*", 0x37 },
    { "#+", 0x4E },
    { "#-", 0x4A },
    { "#.", 0x53 },
    { "#/", 0xB5 },
    { "#Enter", 0x9C },
    { "F1", 0x3B },
    { "F2", 0x3C },
    { "F3", 0x3D },
    { "F4", 0x3E },
    { "F5", 0x3F },
    { "F6", 0x40 },
    { "F7", 0x41 },
    { "F8", 0x42 },
    { "F9", 0x43 },
    { "F10", 0x44 },
    { "F11", 0x57 },
    { "F12", 0x58 },
    { "F13", 0x64 },
    { "F14", 0x65 },
    { "F15", 0x66 },
    { "Num", 0x45 },
    { "SysRq", 0xB7 },
    { "Scroll", 0x46 },
    { "Break", 0xC5 },
};
// Stops the build when an entry is added or lost without the number being changed too; it does not
// check the codes themselves.
static_assert(sizeof(c_aKeyNames) / sizeof(c_aKeyNames[0]) == 108, "the key-name table has 108 entries");

// Letters compared without regard to case, A to Z only: our text is 8-bit
// Windows-1252 and the key names are plain ASCII.
bool EqualNoCase(const char* a, const char* b)
{
    // The characters are compared before the end is tested, so a prefix does not match: "F1"
    // against "F12" differs at the third step, terminator against '2'.
    for (;; ++a, ++b) {
        char ca = *a, cb = *b;
        // A plain range test does not depend on the locale, and bytes above 0x7F fall outside it
        // whether char is signed or not.
        if (ca >= 'a' && ca <= 'z')
            ca = (char)(ca - 'a' + 'A');
        if (cb >= 'a' && cb <= 'z')
            cb = (char)(cb - 'a' + 'A');
        if (ca != cb)
            return false;
        // Both characters are equal here, so testing one of them finds the end of both strings.
        if (!ca)
            return true;
    }
}

} // namespace

void UProfile::SetFileName(const PPath& folder, const char* name)
{
    (void)folder;
    (void)name;
}

bool UProfile::Open()
{
    // Nothing is returned after this call, so the function relies on FatalError not coming back.
    FatalError(0, "UProfile is an abstract class - do not create objects of type UProfile", __LINE__,
        KV_SOURCE_FILE, __TIMESTAMP__);
}

void UProfile::Close() { }

const char* UProfile::GetFileName()
{
    // Code that prints or copies the name has to allow for null.
    return nullptr;
}

bool UProfile::Exists()
{
    return false;
}

PFile* UProfile::GetFile()
{
    return nullptr;
}

bool UProfile::GetString(const char*, const char*, char*, const char*, int)
{
    // Even the default is not copied, so out may still be uninitialised after a false return.
    return false;
}

bool UProfile::GetInt(const char*, const char*, int*, int)
{
    return false;
}

bool UProfile::GetFloat(const char*, const char*, float*, float)
{
    return false;
}

bool UProfile::GetDouble(const char*, const char*, double*, double)
{
    return false;
}

bool UProfile::GetBool(const char*, const char*, bool*, bool)
{
    return false;
}

int UProfile::LookUpKeyName(const char* name)
{
    // A null name is answered like an unknown one, before the comparison would dereference it.
    if (!name)
        return -1;
    for (const SKeyName& entry : c_aKeyNames)
        if (EqualNoCase(entry.sName, name))
            return entry.nCode;
    // Names must match in full and blanks are not trimmed, so " Esc" ends here. The table's codes
    // run from 0x01 to 0xDB, so -1 cannot be mistaken for a key.
    return -1;
}

bool UProfile::GetKeyCode(const char* section, const char* key, int* out, int def)
{
    // Stored first so that both failure returns below leave the default in place. With a null out
    // the call only tells whether the setting names a known key.
    if (out)
        *out = def;
    // Key names are short; a longer value is cut to 63 characters.
    char name[64];
    // The buffer is uninitialised and may stay so when GetString fails, so it is read only after a
    // true return.
    if (!GetString(section, key, name, "", (int)sizeof(name)))
        return false;
    int code = LookUpKeyName(name);
    if (code < 0)
        return false;
    // For the value "esc" this replaces the default with 1.
    if (out)
        *out = code;
    return true;
}

bool UProfile::GetRect(const char*, const char*, URect*, float)
{
    return false;
}

bool UProfile::GetVector(const char*, const char*, RVector3*, float)
{
    return false;
}

// With no result to test, a caller can't tell that nothing was read; it must set its variables
// beforehand.
void UProfile::GetFloat4(const char*, const char*, float*, float*, float*, float*) { }

void UProfile::GetInt4(const char*, const char*, int*, int*, int*, int*) { }

void UProfile::GetIntArray(const char*, const char*, int, int*) { }

bool UProfile::GetPoint(const char*, const char*, UPoint*)
{
    return false;
}

bool UProfile::GetDoublePair(const char*, const char*, double*, double*, double)
{
    return false;
}

bool UProfile::GetFloatPair(const char*, const char*, float*, float*, float)
{
    return false;
}

bool UProfile::GetColor(const char*, const char*, UColor*)
{
    return false;
}

void UProfile::ParseFloatPair(const char*, float*, float*, float) { }

void UProfile::ParseRect(const char*, URect*, float) { }

void UProfile::ParseVector(const char*, RVector3*, float) { }

void UProfile::ParseInt4(const char*, int*, int*, int*, int*) { }

bool UProfile::GetListItem(const char*, int, char*, int)
{
    // The buffer is not even terminated, so it must not be used as text after false.
    return false;
}

bool UProfile::GetListInt(const char*, int, int*)
{
    return false;
}

bool UProfile::GetListFloat(const char*, int, float*)
{
    return false;
}

bool UProfile::GetListDouble(const char*, int, double*)
{
    return false;
}

bool UProfile::FindSection(const char*)
{
    return false;
}

void UProfile::WritePreprocessed(const PPath&, const char*) { }

void UProfile::DefineInt(const char*, int) { }

// The handler and its context are dropped, so the base never calls back.
void UProfile::SetMetaHandler(UProfileMetaHandler, void*) { }
