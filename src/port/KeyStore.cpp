/*
 * Holds named keys with typed values in memory and stores them as lines of text: a header with the
 * format version, then each key in brackets with its values below it. Loading reads the whole file
 * and passes it to one parser, which either stops at the first damaged line or skips such lines;
 * saving formats all keys and writes them out. Keys and values sit in vectors in the order they
 * were added, with indexes from the folded name to the position, so a vector and its index must
 * change together. The free functions choose the machine and user files and back up a damaged one.
 */
#include "port/KeyStore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "port/PortFile.h"
#include "port/PortPath.h"

namespace port {

namespace {

const char kMagic[] = "KelvaneKeyStore";

// Guards s_sMachineFile. While that path is empty, MachineKeyFile works the path out from the
// program's location.
std::mutex s_machineMutex;
std::string s_sMachineFile;

// Gives -1 for anything but a hex digit, which callers must test before combining two digits.
// Upper case is read too, although the writers here use lower case.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a quoted text starting at text[pos] == '"'; pos ends after the
// closing quote.
bool ParseQuoted(const std::string& line, size_t& pos, std::string& out)
{
    out.clear();
    if (pos >= line.size() || line[pos] != '"')
        return false;
    ++pos;
    while (pos < line.size()) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c == '\\') {
            // The escape is four characters long, so its last digit sits at pos + 3 and must still
            // be inside the line. For example \x41 gives 4 * 16 + 1 = 65, the letter A. A
            // backslash followed by anything but x makes the text damaged.
            if (pos + 3 >= line.size() || line[pos + 1] != 'x')
                return false;
            int hi = HexDigit(line[pos + 2]);
            int lo = HexDigit(line[pos + 3]);
            if (hi < 0 || lo < 0)
                return false;
            out += static_cast<char>(hi * 16 + lo);
            pos += 4;
            continue;
        }
        out += c;
        ++pos;
    }
    // The line ended before a closing quote.
    return false;
}

// Writes what ParseQuoted reads back to the same bytes. Control characters, quotes, backslashes
// and bytes above 0x7e are escaped, so a line break in a value becomes \x0a and cannot split the
// line.
void AppendQuoted(std::string& out, const uint8_t* data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    out += '"';
    for (size_t i = 0; i < size; ++i) {
        uint8_t c = data[i];
        if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

// Names compare without regard to (ASCII) letter case, as the registry's do;
// the indexes hold them folded to lower case.
std::string Folded(const std::string& name)
{
    std::string folded = name;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

bool ParseNumber(const std::string& text, uint32_t& value)
{
    // The longest number in range, -2147483648, has 11 characters. The limit also keeps the sum
    // below far from overflowing 64 bits.
    if (text.empty() || text.size() > 11)
        return false;
    size_t i = 0;
    bool negative = false;
    if (text[0] == '-') {
        negative = true;
        i = 1;
    }
    if (i >= text.size())
        return false;
    int64_t n = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        n = n * 10 + (text[i] - '0');
    }
    if (negative)
        n = -n;
    // Both signed and unsigned 32-bit numbers are accepted and end up as the same bits: -1 and
    // 4294967295 both give 0xFFFFFFFF.
    if (n < INT32_MIN || n > static_cast<int64_t>(UINT32_MAX))
        return false;
    value = static_cast<uint32_t>(n);
    return true;
}

} // namespace

const char* KeyStoreStatusText(KeyStoreStatus status)
{
    switch (status) {
    case KeyStoreStatus::Ok:
        return "ok";
    case KeyStoreStatus::Missing:
        return "missing";
    case KeyStoreStatus::TooNew:
        return "written by a newer version";
    case KeyStoreStatus::TooOld:
        return "format too old";
    case KeyStoreStatus::Malformed:
        return "damaged";
    case KeyStoreStatus::IoError:
        return "cannot be read or written";
    case KeyStoreStatus::TooLarge:
        return "larger than 1 MB, not read";
    }
    return "unknown";
}

KeyStoreStatus KeyStore::Parse(const char* text, size_t size, int* lineError)
{
    return ParseText(text, size, nullptr, lineError);
}

KeyStoreStatus KeyStore::Salvage(const char* text, size_t size, std::vector<int>& damagedLines)
{
    damagedLines.clear();
    return ParseText(text, size, &damagedLines, nullptr);
}

// One pass over the lines. Strict (damaged null): the first damaged line
// fails the whole store. Salvaging: a damaged line is noted and skipped, and
// a damaged header counts as the current version, so that every value line
// that still reads is kept.
KeyStoreStatus KeyStore::ParseText(const char* text, size_t size, std::vector<int>* damaged, int* lineError)
{
    m_aKeys.clear();
    m_keyIndex.clear();
    if (lineError)
        *lineError = 0;
    if (size > KEYSTORE_SIZE_MAX)
        return KeyStoreStatus::TooLarge;
    // Lines are collected in a separate store and moved over at the end. This store was emptied
    // above, so a failed parse leaves it empty, not half filled.
    KeyStore result;
    // Points into result's key vector, which may move when a key is added; it is therefore set
    // anew at every key line.
    Key* current = nullptr;
    bool haveHeader = false;
    size_t pos = 0;
    int lineNo = 0;
    std::string line;
    std::string name;
    std::string textValue;
    // A damaged line: the end of a strict read, a note when salvaging.
    auto bad = [&]() {
        if (damaged) {
            // A first line that is neither a header nor a value gets here twice, once from each
            // check, and must be listed once.
            if (damaged->empty() || damaged->back() != lineNo)
                damaged->push_back(lineNo);
            return false;
        }
        if (lineError)
            *lineError = lineNo;
        return true;
    };
    while (pos < size) {
        const char* nl = static_cast<const char*>(std::memchr(text + pos, '\n', size - pos));
        // A last line without a line break ends at the end of the text; pos then becomes size + 1
        // and the loop stops.
        const size_t end = nl ? static_cast<size_t>(nl - text) : size;
        line.assign(text + pos, end - pos);
        pos = end + 1;
        ++lineNo;
        // Files with CR LF line ends read the same as those with LF.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';')
            continue;
        if (!haveHeader) {
            // Set before the check, so just the first line that is neither blank nor a comment is
            // tried as the header.
            haveHeader = true;
            const size_t magicLen = sizeof(kMagic) - 1;
            const bool magic = line.compare(0, magicLen, kMagic) == 0;
            uint32_t version = 0;
            // ParseNumber also lets through negative numbers and those above INT32_MAX. Both turn
            // negative in the cast and count as a damaged header, so a version of -1 is not
            // reported as too old.
            if (magic && line.size() >= magicLen + 2 && line[magicLen] == ' '
                && ParseNumber(line.substr(magicLen + 1), version) && static_cast<int32_t>(version) >= 0) {
                // A readable version outside the supported range ends a salvaging read as well,
                // and the store stays empty.
                if (static_cast<int>(version) < KEYSTORE_VERSION_FIRST) {
                    if (lineError)
                        *lineError = lineNo;
                    return KeyStoreStatus::TooOld;
                }
                if (static_cast<int>(version) > KEYSTORE_VERSION_CURRENT) {
                    if (lineError)
                        *lineError = lineNo;
                    return KeyStoreStatus::TooNew;
                }
                continue;
            }
            // No header where it belongs.
            if (bad())
                return KeyStoreStatus::Malformed;
            // A damaged header line holds nothing more; any other line may
            // still be a key or a value.
            if (magic)
                continue;
        }
        if (line[0] == '[') {
            // Cleared first, so that values below a damaged key line are not put into the key
            // before it.
            current = nullptr;
            if (line.size() < 3 || line.back() != ']') {
                // Values below a damaged key line cannot be placed either.
                if (bad())
                    return KeyStoreStatus::Malformed;
                continue;
            }
            const std::string keyName = line.substr(1, line.size() - 2);
            // A key line that comes again, in any letter case, goes on filling the first key of
            // that name.
            current = result.FindKey(keyName);
            if (!current)
                current = &result.AddKey(keyName);
            continue;
        }
        size_t at = 0;
        KeyValue value;
        // A value needs a key line above it, and the equals sign must follow the closing quote
        // directly.
        bool ok = current != nullptr && ParseQuoted(line, at, name) && at < line.size() && line[at] == '=';
        if (ok) {
            ++at;
            // The position may be the end of the line here, when nothing follows the equals sign.
            // No form matches then, and the line counts as damaged.
            if (line.compare(at, 1, "\"") == 0) {
                ok = ParseQuoted(line, at, textValue) && at == line.size();
                value.kind = KeyKind::Text;
                value.data.assign(textValue.begin(), textValue.end());
                // Texts are held with their terminating zero, which Format leaves out of the file.
                value.data.push_back(0);
            } else if (line.compare(at, 6, "dword:") == 0) {
                uint32_t n = 0;
                ok = ParseNumber(line.substr(at + 6), n);
                value.kind = KeyKind::Number;
                // The lowest byte comes first: 258 is held as 2, 1, 0, 0. Format, SetNumber and
                // GetNumber rely on the same order.
                value.data = { static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                    static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24) };
            } else if (line.compare(at, 4, "hex:") == 0) {
                value.kind = KeyKind::Binary;
                size_t i = at + 4;
                // Reads pairs of digits with single commas between them, such as 0a,ff. Nothing
                // after the colon is an empty value and is accepted.
                while (ok && i < line.size()) {
                    const int hi = i + 2 <= line.size() ? HexDigit(line[i]) : -1;
                    const int lo = i + 2 <= line.size() ? HexDigit(line[i + 1]) : -1;
                    if (hi < 0 || lo < 0) {
                        ok = false;
                        break;
                    }
                    value.data.push_back(static_cast<uint8_t>(hi * 16 + lo));
                    i += 2;
                    if (i < line.size()) {
                        // A comma must be followed by another pair, so 0a, with nothing behind the
                        // comma is damaged.
                        if (line[i] != ',' || i + 1 == line.size())
                            ok = false;
                        ++i;
                    }
                }
            } else {
                ok = false;
            }
        }
        if (!ok) {
            if (bad())
                return KeyStoreStatus::Malformed;
            continue;
        }
        PutValue(*current, name, std::move(value));
    }
    // An empty store (not even a header): salvaging it loses nothing.
    if (!haveHeader && !damaged) {
        // This is the last line read, or 0 when the text was empty.
        if (lineError)
            *lineError = lineNo;
        return KeyStoreStatus::Malformed;
    }
    m_aKeys = std::move(result.m_aKeys);
    m_keyIndex = std::move(result.m_keyIndex);
    return KeyStoreStatus::Ok;
}

// Writes the current version whatever version was loaded, with keys and values in the order they
// are held.
std::string KeyStore::Format() const
{
    static const char digits[] = "0123456789abcdef";
    std::string out = kMagic;
    out += ' ';
    out += std::to_string(KEYSTORE_VERSION_CURRENT);
    out += '\n';
    for (const Key& key : m_aKeys) {
        out += '[';
        out += key.name;
        out += "]\n";
        for (const auto& entry : key.values) {
            AppendQuoted(out, reinterpret_cast<const uint8_t*>(entry.first.data()), entry.first.size());
            out += '=';
            const KeyValue& value = entry.second;
            // The terminator is cut off here and put back by the parser. An empty text, which
            // holds just the terminator, is written as two quotes.
            if (value.kind == KeyKind::Text && !value.data.empty() && value.data.back() == 0) {
                AppendQuoted(out, value.data.data(), value.data.size() - 1);
            } else if (value.kind == KeyKind::Number && value.data.size() == 4) {
                uint32_t n = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16)
                    | (static_cast<uint32_t>(value.data[3]) << 24);
                out += "dword:";
                // Numbers are written signed, so 4294967295 becomes -1; ParseNumber turns that
                // back into the same four bytes.
                out += std::to_string(static_cast<int32_t>(n));
            } else {
                // Texts without terminator and odd-sized numbers keep their
                // bytes exactly as binary.
                out += "hex:";
                for (size_t i = 0; i < value.data.size(); ++i) {
                    if (i)
                        out += ',';
                    out += digits[value.data[i] >> 4];
                    out += digits[value.data[i] & 15];
                }
            }
            out += '\n';
        }
    }
    return out;
}

// Tells a file that is not there from one that cannot be read or is over the size limit. The limit
// is the one ParseText applies.
KeyStoreStatus KeyStore::ReadFile(const std::string& path, std::string& text) const
{
    if (!PathExists(path.c_str()))
        return KeyStoreStatus::Missing;
    bool tooLarge = false;
    if (!ReadWholeFile(path.c_str(), text, KEYSTORE_SIZE_MAX, &tooLarge))
        return tooLarge ? KeyStoreStatus::TooLarge : KeyStoreStatus::IoError;
    return KeyStoreStatus::Ok;
}

KeyStoreStatus KeyStore::Load(const std::string& path, int* lineError)
{
    // Emptied before reading, so nothing of the former contents is left when the file is missing
    // or unreadable.
    m_aKeys.clear();
    m_keyIndex.clear();
    if (lineError)
        *lineError = 0;
    std::string text;
    const KeyStoreStatus read = ReadFile(path, text);
    if (read != KeyStoreStatus::Ok)
        return read;
    return Parse(text.data(), text.size(), lineError);
}

KeyStoreStatus KeyStore::LoadSalvaging(const std::string& path, std::vector<int>& damagedLines)
{
    m_aKeys.clear();
    m_keyIndex.clear();
    // A file that cannot be read returns with an empty list, so the status has to be looked at
    // before the list.
    damagedLines.clear();
    std::string text;
    const KeyStoreStatus read = ReadFile(path, text);
    if (read != KeyStoreStatus::Ok)
        return read;
    return Salvage(text.data(), text.size(), damagedLines);
}

KeyStoreStatus KeyStore::Save(const std::string& path) const
{
    size_t slash = path.rfind('/');
    // A bare file name, or a file directly under the root, has no folder to make.
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash)))
        return KeyStoreStatus::IoError;
    std::string text = Format();
    return WriteFileAtomically(path.c_str(), text.data(), text.size()) ? KeyStoreStatus::Ok
                                                                       : KeyStoreStatus::IoError;
}

// The pointer leads into m_aKeys and holds only until a key is added or removed.
KeyStore::Key* KeyStore::FindKey(const std::string& key)
{
    const auto it = m_keyIndex.find(Folded(key));
    return it == m_keyIndex.end() ? nullptr : &m_aKeys[it->second];
}

const KeyStore::Key* KeyStore::FindKey(const std::string& key) const
{
    const auto it = m_keyIndex.find(Folded(key));
    return it == m_keyIndex.end() ? nullptr : &m_aKeys[it->second];
}

// The caller must have made sure that no such key exists: emplace keeps an old index entry, and a
// second key of the same name could not be found through it. The size taken before push_back is
// the new key's position.
KeyStore::Key& KeyStore::AddKey(const std::string& key)
{
    m_keyIndex.emplace(Folded(key), m_aKeys.size());
    m_aKeys.push_back(Key { key, {}, {} });
    return m_aKeys.back();
}

// A value of the same name (in any letter case) is replaced in its place.
void KeyStore::PutValue(Key& key, const std::string& name, KeyValue value)
{
    // One call looks the name up and reserves the next position for it. If the name was known,
    // second is false and the entry gives the old position, where the value is replaced and the
    // first spelling of the name stays.
    const auto found = key.index.emplace(Folded(name), key.values.size());
    if (!found.second) {
        key.values[found.first->second].second = std::move(value);
        return;
    }
    key.values.emplace_back(name, std::move(value));
}

bool KeyStore::HasKey(const std::string& key) const
{
    return FindKey(key) != nullptr;
}

void KeyStore::CreateKey(const std::string& key)
{
    if (!FindKey(key))
        AddKey(key);
}

// Null stands for a missing key as well as a missing value. The pointer leads into the key's
// vector, so adding or removing values can make it invalid.
const KeyValue* KeyStore::Find(const std::string& key, const std::string& name) const
{
    const Key* k = FindKey(key);
    if (!k)
        return nullptr;
    const auto it = k->index.find(Folded(name));
    return it == k->index.end() ? nullptr : &k->values[it->second].second;
}

// Makes the key when it is missing, and replaces the kind along with the bytes of an existing
// value. The bytes are copied, and data may be null when size is 0.
void KeyStore::Set(
    const std::string& key, const std::string& name, KeyKind kind, const void* data, size_t size)
{
    Key* k = FindKey(key);
    if (!k)
        k = &AddKey(key);
    KeyValue value;
    value.kind = kind;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (size)
        value.data.assign(bytes, bytes + size);
    PutValue(*k, name, std::move(value));
}

void KeyStore::SetText(const std::string& key, const std::string& name, const char* text)
{
    // A null text is stored as an empty one, which is a single zero byte.
    if (!text)
        text = "";
    Set(key, name, KeyKind::Text, text, std::strlen(text) + 1);
}

void KeyStore::SetNumber(const std::string& key, const std::string& name, uint32_t value)
{
    uint8_t bytes[4] = { static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24) };
    Set(key, name, KeyKind::Number, bytes, 4);
}

bool KeyStore::Remove(const std::string& key, const std::string& name)
{
    Key* k = FindKey(key);
    if (!k)
        return false;
    const auto it = k->index.find(Folded(name));
    if (it == k->index.end())
        return false;
    // Copied out because the index entry is erased before the loop below needs the position. With
    // positions 0, 1 and 2, removing 1 turns the 2 into 1.
    const size_t at = it->second;
    k->values.erase(k->values.begin() + static_cast<std::ptrdiff_t>(at));
    k->index.erase(it);
    // The values behind the removed one moved down by one place.
    for (auto& entry : k->index)
        if (entry.second > at)
            --entry.second;
    return true;
}

// On entry size is the room in the buffer, on return the size of the stored value. It is set even
// when the room is too small and the call fails, so the caller can learn how much is needed; a
// missing value leaves it alone. With enough room and a null buffer, the call succeeds without
// copying. The value's kind is not checked.
bool KeyStore::Query(const std::string& key, const std::string& name, void* buffer, uint32_t* size) const
{
    const KeyValue* value = Find(key, name);
    if (!value || !size)
        return false;
    uint32_t capacity = *size;
    *size = static_cast<uint32_t>(value->data.size());
    if (value->data.size() > capacity)
        return false;
    if (buffer && !value->data.empty())
        std::memcpy(buffer, value->data.data(), value->data.size());
    return true;
}

bool KeyStore::GetText(const std::string& key, const std::string& name, char* buffer, uint32_t size) const
{
    if (!buffer || size == 0)
        return false;
    uint32_t length = size;
    if (!Query(key, name, buffer, &length))
        return false;
    // A stored value without terminator is terminated here when there is
    // room, and otherwise counts as too long.
    if (length == 0 || buffer[length - 1] != '\0') {
        // Four bytes without a terminator fail in a buffer of 4 and fit in one of 5.
        if (length >= size)
            return false;
        buffer[length] = '\0';
    }
    return true;
}

// A value longer than four bytes fails, because Query has no room for it. A null value pointer
// merely tests that a fitting value exists.
bool KeyStore::GetNumber(const std::string& key, const std::string& name, int32_t* value) const
{
    uint8_t bytes[4] = { 0, 0, 0, 0 };
    uint32_t length = 4;
    if (!Query(key, name, bytes, &length))
        return false;
    if (value) {
        // Bytes past a short value keep what the caller had, as a registry
        // read into the caller's variable does.
        uint32_t old = static_cast<uint32_t>(*value);
        // If just the byte 05 is stored and the caller's variable holds 0x11223344, the result is
        // 0x11223305.
        for (uint32_t i = length; i < 4; ++i)
            bytes[i] = static_cast<uint8_t>(old >> (8 * i));
        *value = static_cast<int32_t>(
            bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
    }
    return true;
}

std::string MachineKeyFile()
{
    {
        // The lock covers just the look at the set path and is released before the executable is
        // looked up.
        std::lock_guard<std::mutex> lock(s_machineMutex);
        if (!s_sMachineFile.empty())
            return s_sMachineFile;
    }
    std::string exe;
    if (!GetExecutablePath(exe))
        return "Common/machine.keys";
    // <game>/<Program>/<exe>: the program's folder, then its parent.
    size_t slash = exe.rfind('/');
    // For /games/k/Bin/sim the folder is /games/k/Bin and the game folder /games/k, which gives
    // /games/k/Common/machine.keys.
    std::string folder = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
    slash = folder.rfind('/');
    std::string game = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
    // A program folder directly under the root leaves nothing before its slash, so the root itself
    // is the game folder.
    if (game.empty())
        game = "/";
    else
        game += '/';
    return game + "Common/machine.keys";
}

std::string UserKeyFile()
{
    return ConfigFolder() + "/user.keys";
}

std::string HiveFile(Hive hive)
{
    return hive == Hive::Machine ? MachineKeyFile() : UserKeyFile();
}

// Setting an empty path goes back to the one found from the executable.
void SetMachineKeyFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(s_machineMutex);
    s_sMachineFile = path;
}

std::string DamagedLinesText(const std::vector<int>& lines)
{
    constexpr size_t kShown = 5;
    if (lines.empty())
        return "no line";
    std::string text = lines.size() == 1 ? "line " : "lines ";
    for (size_t i = 0; i < lines.size() && i < kShown; ++i) {
        if (i)
            text += ", ";
        text += std::to_string(lines[i]);
    }
    if (lines.size() > kShown)
        text += " and " + std::to_string(lines.size() - kShown) + " more";
    return text;
}

// Returns the path of the backup, or an empty string when none was made. With move the damaged
// file itself is renamed; otherwise it stays and a copy is written.
std::string BackUpDamagedFile(const std::string& path, bool move)
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    // Stays empty when the local time cannot be had; the name then ends after the dash.
    char stamp[32] = "";
    if (localtime_r(&now, &local))
        std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
    const std::string base = path + ".damaged-" + stamp;
    std::string backup = base;
    // Backups made in the same second get -2, -3 and so on. After the plain name and -2 to -99 are
    // all taken, it gives up instead of replacing one.
    for (int n = 2; PathExists(backup.c_str()); ++n) {
        if (n > 99)
            return std::string();
        backup = base + "-" + std::to_string(n);
    }
    if (move)
        return ::rename(path.c_str(), backup.c_str()) == 0 ? backup : std::string();
    std::string text;
    // Copying keeps to the size limit for loading, while the rename above has no limit.
    if (!ReadWholeFile(path.c_str(), text, KEYSTORE_SIZE_MAX, nullptr))
        return std::string();
    return WriteFileAtomically(backup.c_str(), text.data(), text.size()) ? backup : std::string();
}

// Lists direct children only: with A\B and A\B\C stored, asking for A gives B. A level that exists
// merely as part of a longer name is not listed.
std::vector<std::string> KeyStore::SubKeys(const std::string& key) const
{
    const std::string prefix = Folded(key) + "\\";
    std::vector<std::string> out;
    for (const Key& k : m_aKeys) {
        const std::string folded = Folded(k.name);
        if (folded.size() > prefix.size() && folded.compare(0, prefix.size(), prefix) == 0
            && folded.find('\\', prefix.size()) == std::string::npos)
            out.push_back(k.name.substr(prefix.size()));
    }
    return out;
}

// Removes the key together with everything below it, but does nothing when the key itself is not
// stored, even if keys below it are.
bool KeyStore::RemoveKey(const std::string& key)
{
    if (!FindKey(key))
        return false;
    const std::string self = Folded(key);
    // The backslash keeps neighbours apart: removing A takes A\B but leaves AB.
    const std::string below = self + "\\";
    std::vector<Key> kept;
    for (Key& k : m_aKeys) {
        const std::string folded = Folded(k.name);
        if (folded != self && folded.compare(0, below.size(), below) != 0)
            kept.push_back(std::move(k));
    }
    m_aKeys = std::move(kept);
    // The kept keys have moved to new positions, so the index is built again from the start.
    m_keyIndex.clear();
    for (size_t i = 0; i < m_aKeys.size(); ++i)
        m_keyIndex.emplace(Folded(m_aKeys[i].name), i);
    return true;
}

} // namespace port
