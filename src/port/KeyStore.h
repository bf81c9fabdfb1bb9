#pragma once

#include <cstdint>
#include <map>
#include <string>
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

enum class KeyKind : uint8_t { Text = 1, Number = 2, Binary = 3 };

enum class KeyStoreStatus {
    Ok,
    Missing, // no file
    TooNew, // written by a newer version of the game
    TooOld, // an older format this version no longer reads
    Malformed, // not a key store, or a damaged line
    IoError, // cannot be read or written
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

    KeyStoreStatus Load(const std::string& path, int* lineError = nullptr);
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

    // The registry's way of reading into a caller's buffer: the value's bytes
    // are copied when they fit in size bytes; a value longer than the buffer
    // reads as missing. size receives the value's length.
    bool Query(const std::string& key, const std::string& name, void* buffer, uint32_t* size) const;
    // A text value into a buffer of size bytes; false when missing or too long.
    bool GetText(const std::string& key, const std::string& name, char* buffer, uint32_t size) const;
    bool GetNumber(const std::string& key, const std::string& name, int32_t* value) const;

private:
    struct Key
    {
        std::string name;
        std::vector<std::pair<std::string, KeyValue>> values;
    };
    Key* FindKey(const std::string& key);
    const Key* FindKey(const std::string& key) const;

    std::vector<Key> m_aKeys;
};

// Where the hives live. The machine file is found from the running program:
// <game>/<Program>/<exe> -> <game>/Common/machine.keys, unless a test sets it.
std::string MachineKeyFile();
std::string UserKeyFile();
std::string HiveFile(Hive hive);
// Tests and tools point the machine hive elsewhere; an empty path restores
// the default.
void SetMachineKeyFile(const std::string& path);

} // namespace port
