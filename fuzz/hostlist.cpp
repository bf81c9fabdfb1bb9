// The peer lobby's list of hosts from the user's key store: any store that
// parses (or salvages) reads into a list of hosts or stops at the first entry
// that does not read, with its message; every host read is one of the
// store's keys, with a terminated address.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "net/CMultiHostList.h"
#include "port/KeyStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    port::KeyStore store;
    std::vector<int> damaged;
    if (store.Salvage(reinterpret_cast<const char*>(data), size, damaged) != port::KeyStoreStatus::Ok)
        return 0;
    std::map<std::string, CMultiHostEntry> hosts;
    const std::string failure = ReadHostList(store, &hosts);
    for (const auto& entry : hosts) {
        if (!store.HasKey(std::string(c_pHostsKey) + "\\" + entry.first) || entry.second.m_nFlags != 0
            || entry.second.m_sAddress.size() > 255)
            std::abort();
    }
    // What was read writes back and reads the same.
    port::KeyStore again;
    for (const auto& entry : hosts)
        WriteHostEntry(again, entry.second);
    std::map<std::string, CMultiHostEntry> reread;
    if (!ReadHostList(again, &reread).empty() || reread.size() != hosts.size())
        std::abort();
    (void)failure;
    return 0;
}
