// The peer lobby's list of hosts in the key store.
#include "net/CMultiHostList.h"

#include "port/KeyStore.h"

#include <cstring>

// Each host has a subkey here named after it, holding HostIP as text and HostPort as a number;
// reading and writing must agree on both.
const char* const c_pHostsKey = "SOFTWARE\\VANTRELL\\KelvaneII\\Hosts";

namespace {

constexpr size_t HOST_NAME_MAX_CHARS = 255;
constexpr size_t HOST_ADDRESS_MAX_CHARS = 255;

} // namespace

std::string ReadHostList(const port::KeyStore& store, std::map<std::string, CMultiHostEntry>* hosts)
{
    const std::string root = c_pHostsKey;
    for (const std::string& name : store.SubKeys(root)) {
        const std::string key = root + "\\" + name;
        if (name.empty() || name.size() > HOST_NAME_MAX_CHARS)
            return "Error opening Host key \"" + name.substr(0, HOST_NAME_MAX_CHARS) + "\"";
        // The address must be a text that ends where its value ends.
        const port::KeyValue* ip = store.Find(key, "HostIP");
        // The last byte must be zero before strlen may run over the data, otherwise it could read
        // past the end. An empty value is turned away first, as it has no last byte.
        if (ip == nullptr || ip->kind != port::KeyKind::Text || ip->data.empty() || ip->data.back() != 0
            || std::strlen(reinterpret_cast<const char*>(ip->data.data())) > HOST_ADDRESS_MAX_CHARS)
            return "QueryStringValue(HostIP) for " + name + " failed.";
        const port::KeyValue* port = store.Find(key, "HostPort");
        if (port == nullptr || port->kind != port::KeyKind::Number || port->data.size() != 4)
            return "QueryDWORDValue(HostPort) for " + name + " failed.";
        CMultiHostEntry entry;
        entry.m_sName = name;
        entry.m_sAddress = reinterpret_cast<const char*>(ip->data.data());
        // The four bytes are stored lowest first: 184, 11, 0, 0 give 184 + 11 * 256 = 3000. The
        // top byte is widened to unsigned before its shift, since a value of 128 or more would not
        // fit a signed int.
        entry.m_nPort = port->data[0] | (port->data[1] << 8) | (port->data[2] << 16)
            | (static_cast<uint32_t>(port->data[3]) << 24);
        // Hosts read before a later entry fails stay in the list.
        hosts->emplace(name, entry);
    }
    return "";
}

void WriteHostEntry(port::KeyStore& store, const CMultiHostEntry& entry)
{
    const std::string key = std::string(c_pHostsKey) + "\\" + entry.m_sName;
    store.CreateKey(key);
    store.SetText(key, "HostIP", entry.m_sAddress.c_str());
    store.SetNumber(key, "HostPort", entry.m_nPort);
}
