#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// The settings store that stands in for the registry. Two files hold the two
// hives: machine values in the install tree (Common/machine.keys beside the
// programs' folders, written by the configuration program at install time) and
// user values in $XDG_CONFIG_HOME/kelvane/user.keys. Each file holds keys
// (like "SOFTWARE\Vantrell\KelvaneII") and under each key named values of
// three kinds: text, 32-bit number and binary. Files are replaced atomically.
//
// File format (text, one item per line):
//   KelvaneKeyStore <version>
//   [key path]
//   "value name"=sz:"text"          (bytes outside 0x20..0x7e, '"' and '\' as \xHH)
//   "value name"=dword:<decimal>
//   "value name"=hex:01,ab,...
namespace port {

// Format versions of the key store file; a new version gets a new constant.
constexpr int KEYSTORE_VERSION_FIRST = 1;
constexpr int KEYSTORE_VERSION_CURRENT = KEYSTORE_VERSION_FIRST;

// Settings are a few hundred bytes; a store beyond this is refused unread.
constexpr size_t KEYSTORE_SIZE_MAX = 1024 * 1024;

enum class KeyKind : uint8_t { Text = 1, Number = 2, Binary = 3 };

enum class KeyStoreStatus {
    Ok,
    Missing, // no file
    TooNew, // written by a newer version of the game
    TooOld, // an older format this version no longer reads
    Malformed, // not a key store, or a damaged line
    IoError, // cannot be read or written
    TooLarge, // beyond KEYSTORE_SIZE_MAX, not read
};
const char* KeyStoreStatusText(KeyStoreStatus status);

enum class Hive { Machine, User };

struct KeyValue
{
    KeyKind kind = KeyKind::Binary;
    // The value's bytes as stored: a text with its terminator, a number as
    // four little-endian bytes.
    std::vector<uint8_t> data;
};

class KeyStore
{
public:
    // Reads a store from its text; on failure the store stays empty and
    // lineError (when given) receives the 1-based line of the fault.
    KeyStoreStatus Parse(const char* text, size_t size, int* lineError = nullptr);
    std::string Format() const;

    // Reads what still reads: a damaged line is left out (its 1-based number
    // goes to damagedLines) and every other value is kept. A store written by
    // a newer version, or one beyond the size limit, is not read at all.
    KeyStoreStatus Salvage(const char* text, size_t size, std::vector<int>& damagedLines);

    KeyStoreStatus Load(const std::string& path, int* lineError = nullptr);
    KeyStoreStatus LoadSalvaging(const std::string& path, std::vector<int>& damagedLines);
    KeyStoreStatus Save(const std::string& path) const;

    bool HasKey(const std::string& key) const;
    void CreateKey(const std::string& key);
    // The value or null; names are compared without regard to case, as the
    // registry does.
    const KeyValue* Find(const std::string& key, const std::string& name) const;
    void Set(const std::string& key, const std::string& name, KeyKind kind, const void* data, size_t size);
    void SetText(const std::string& key, const std::string& name, const char* text);
    void SetNumber(const std::string& key, const std::string& name, uint32_t value);
    bool Remove(const std::string& key, const std::string& name);
    // The names of the keys one level below key, in the order they were
    // read or made (the registry's enumeration of subkeys).
    std::vector<std::string> SubKeys(const std::string& key) const;
    // Removes the key with everything below it; false when it is missing.
    bool RemoveKey(const std::string& key);

    // The registry's way of reading into a caller's buffer: the value's bytes
    // are copied when they fit in size bytes; a value longer than the buffer
    // reads as missing. size receives the value's length.
    bool Query(const std::string& key, const std::string& name, void* buffer, uint32_t* size) const;
    // A text value into a buffer of size bytes; false when missing or too long.
    bool GetText(const std::string& key, const std::string& name, char* buffer, uint32_t size) const;
    bool GetNumber(const std::string& key, const std::string& name, int32_t* value) const;

private:
    // Keys and values keep the order they were read or made in; the indexes,
    // by name folded to lower case, find them in constant time, so reading a
    // store takes time in proportion to its length.
    struct Key
    {
        std::string name;
        std::vector<std::pair<std::string, KeyValue>> values;
        std::unordered_map<std::string, size_t> index;
    };
    KeyStoreStatus ParseText(const char* text, size_t size, std::vector<int>* damagedLines, int* lineError);
    KeyStoreStatus ReadFile(const std::string& path, std::string& text) const;
    Key* FindKey(const std::string& key);
    const Key* FindKey(const std::string& key) const;
    Key& AddKey(const std::string& key);
    static void PutValue(Key& key, const std::string& name, KeyValue value);

    std::vector<Key> m_aKeys;
    std::unordered_map<std::string, size_t> m_keyIndex;
};

// The numbers of damaged lines as a text for a message: "line 7",
// "lines 3, 7, 12" (the first few, then "and N more").
std::string DamagedLinesText(const std::vector<int>& lines);

// Keeps a damaged store beside itself as <file>.damaged-<YYYYMMDD-HHMMSS>
// (a number is added when that name is taken): copied, or moved when move is
// set (a file too large to copy through memory). Returns the backup's path,
// or an empty text when it could not be made.
std::string BackUpDamagedFile(const std::string& path, bool move);

// Where the hives live. The machine file is found from the running program:
// <game>/<Program>/<exe> -> <game>/Common/machine.keys, unless a test sets it.
std::string MachineKeyFile();
std::string UserKeyFile();
std::string HiveFile(Hive hive);
// Tests and tools point the machine hive elsewhere; an empty path restores
// the default.
void SetMachineKeyFile(const std::string& path);

} // namespace port
