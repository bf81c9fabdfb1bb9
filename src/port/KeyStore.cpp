#include "port/KeyStore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>

#include "port/PortFile.h"
#include "port/PortPath.h"

namespace port {

namespace {

const char kMagic[] = "KelvaneKeyStore";

std::mutex s_machineMutex;
std::string s_sMachineFile;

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
    return false;
}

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

bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool ParseNumber(const std::string& text, uint32_t& value)
{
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
    }
    return "unknown";
}

KeyStoreStatus KeyStore::Parse(const char* text, size_t size, int* lineError)
{
    m_aKeys.clear();
    if (lineError)
        *lineError = 0;
    std::vector<Key> keys;
    Key* current = nullptr;
    bool haveHeader = false;
    size_t pos = 0;
    int lineNo = 0;
    auto fail = [&](KeyStoreStatus status) {
        if (lineError)
            *lineError = lineNo;
        return status;
    };
    while (pos < size) {
        size_t end = pos;
        while (end < size && text[end] != '\n')
            ++end;
        std::string line(text + pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';')
            continue;
        if (!haveHeader) {
            size_t magicLen = sizeof(kMagic) - 1;
            if (line.compare(0, magicLen, kMagic) != 0 || line.size() < magicLen + 2 || line[magicLen] != ' ')
                return fail(KeyStoreStatus::Malformed);
            uint32_t version = 0;
            if (!ParseNumber(line.substr(magicLen + 1), version) || static_cast<int32_t>(version) < 0)
                return fail(KeyStoreStatus::Malformed);
            if (static_cast<int>(version) < KEYSTORE_VERSION_FIRST)
                return fail(KeyStoreStatus::TooOld);
            if (static_cast<int>(version) > KEYSTORE_VERSION_CURRENT)
                return fail(KeyStoreStatus::TooNew);
            haveHeader = true;
            continue;
        }
        if (line[0] == '[') {
            if (line.size() < 3 || line.back() != ']')
                return fail(KeyStoreStatus::Malformed);
            std::string name = line.substr(1, line.size() - 2);
            current = nullptr;
            for (Key& key : keys)
                if (SameName(key.name, name))
                    current = &key;
            if (!current) {
                keys.push_back(Key { name, {} });
                current = &keys.back();
            }
            continue;
        }
        if (!current)
            return fail(KeyStoreStatus::Malformed);
        size_t at = 0;
        std::string name;
        if (!ParseQuoted(line, at, name) || at >= line.size() || line[at] != '=')
            return fail(KeyStoreStatus::Malformed);
        ++at;
        KeyValue value;
        if (line.compare(at, 1, "\"") == 0) {
            std::string textValue;
            if (!ParseQuoted(line, at, textValue) || at != line.size())
                return fail(KeyStoreStatus::Malformed);
            value.kind = KeyKind::Text;
            value.data.assign(textValue.begin(), textValue.end());
            value.data.push_back(0);
        } else if (line.compare(at, 6, "dword:") == 0) {
            uint32_t n = 0;
            if (!ParseNumber(line.substr(at + 6), n))
                return fail(KeyStoreStatus::Malformed);
            value.kind = KeyKind::Number;
            value.data = { static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24) };
        } else if (line.compare(at, 4, "hex:") == 0) {
            value.kind = KeyKind::Binary;
            size_t i = at + 4;
            while (i < line.size()) {
                if (i + 2 > line.size())
                    return fail(KeyStoreStatus::Malformed);
                int hi = HexDigit(line[i]);
                int lo = HexDigit(line[i + 1]);
                if (hi < 0 || lo < 0)
                    return fail(KeyStoreStatus::Malformed);
                value.data.push_back(static_cast<uint8_t>(hi * 16 + lo));
                i += 2;
                if (i < line.size()) {
                    if (line[i] != ',' || i + 1 == line.size())
                        return fail(KeyStoreStatus::Malformed);
                    ++i;
                }
            }
        } else {
            return fail(KeyStoreStatus::Malformed);
        }
        bool replaced = false;
        for (auto& entry : current->values) {
            if (SameName(entry.first, name)) {
                entry.second = value;
                replaced = true;
            }
        }
        if (!replaced)
            current->values.emplace_back(name, value);
    }
    if (!haveHeader)
        return fail(KeyStoreStatus::Malformed);
    m_aKeys = std::move(keys);
    return KeyStoreStatus::Ok;
}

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
            if (value.kind == KeyKind::Text && !value.data.empty() && value.data.back() == 0) {
                AppendQuoted(out, value.data.data(), value.data.size() - 1);
            } else if (value.kind == KeyKind::Number && value.data.size() == 4) {
                uint32_t n = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16)
                    | (static_cast<uint32_t>(value.data[3]) << 24);
                out += "dword:";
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

KeyStoreStatus KeyStore::Load(const std::string& path, int* lineError)
{
    m_aKeys.clear();
    if (lineError)
        *lineError = 0;
    if (!PathExists(path.c_str()))
        return KeyStoreStatus::Missing;
    std::string text;
    if (!ReadWholeFile(path.c_str(), text))
        return KeyStoreStatus::IoError;
    return Parse(text.data(), text.size(), lineError);
}

KeyStoreStatus KeyStore::Save(const std::string& path) const
{
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash)))
        return KeyStoreStatus::IoError;
    std::string text = Format();
    return WriteFileAtomically(path.c_str(), text.data(), text.size()) ? KeyStoreStatus::Ok
                                                                       : KeyStoreStatus::IoError;
}

KeyStore::Key* KeyStore::FindKey(const std::string& key)
{
    for (Key& k : m_aKeys)
        if (SameName(k.name, key))
            return &k;
    return nullptr;
}

const KeyStore::Key* KeyStore::FindKey(const std::string& key) const
{
    for (const Key& k : m_aKeys)
        if (SameName(k.name, key))
            return &k;
    return nullptr;
}

bool KeyStore::HasKey(const std::string& key) const
{
    return FindKey(key) != nullptr;
}

void KeyStore::CreateKey(const std::string& key)
{
    if (!FindKey(key))
        m_aKeys.push_back(Key { key, {} });
}

const KeyValue* KeyStore::Find(const std::string& key, const std::string& name) const
{
    const Key* k = FindKey(key);
    if (!k)
        return nullptr;
    for (const auto& entry : k->values)
        if (SameName(entry.first, name))
            return &entry.second;
    return nullptr;
}

void KeyStore::Set(
    const std::string& key, const std::string& name, KeyKind kind, const void* data, size_t size)
{
    CreateKey(key);
    Key* k = FindKey(key);
    KeyValue value;
    value.kind = kind;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (size)
        value.data.assign(bytes, bytes + size);
    for (auto& entry : k->values) {
        if (SameName(entry.first, name)) {
            entry.second = std::move(value);
            return;
        }
    }
    k->values.emplace_back(name, std::move(value));
}

void KeyStore::SetText(const std::string& key, const std::string& name, const char* text)
{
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
    for (auto it = k->values.begin(); it != k->values.end(); ++it) {
        if (SameName(it->first, name)) {
            k->values.erase(it);
            return true;
        }
    }
    return false;
}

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
        if (length >= size)
            return false;
        buffer[length] = '\0';
    }
    return true;
}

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
        std::lock_guard<std::mutex> lock(s_machineMutex);
        if (!s_sMachineFile.empty())
            return s_sMachineFile;
    }
    std::string exe;
    if (!GetExecutablePath(exe))
        return "Common/machine.keys";
    // <game>/<Program>/<exe>: the program's folder, then its parent.
    size_t slash = exe.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
    slash = folder.rfind('/');
    std::string game = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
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

void SetMachineKeyFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(s_machineMutex);
    s_sMachineFile = path;
}

} // namespace port
