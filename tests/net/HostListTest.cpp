// ctest-labels: net
// The peer lobby's list of hosts in the key store: what reads, where the
// reading stops, and that deleting a host takes its key and nothing else.
#include "net/CMultiHostList.h"
#include "port/KeyStore.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// The backslash separates key levels, so each host is a key of its own directly below c_pHostsKey.
std::string HostKey(const char* name)
{
    return std::string(c_pHostsKey) + "\\" + name;
}

// A parse error is reported with its line number, but the store is still returned, since a fatal
// assertion cannot be used in a function that returns a value.
port::KeyStore Store(const char* text)
{
    port::KeyStore store;
    int line = 0;
    EXPECT_EQ(store.Parse(text, std::strlen(text), &line), port::KeyStoreStatus::Ok) << line;
    return store;
}

TEST(HostList, EntriesReadInTheirOrderUntilOneDoesNot)
{
    const struct
    {
        const char* what;
        const char* store;
        // The exact text ReadHostList returns; empty means the whole list was read.
        const char* failure;
        std::vector<std::string> hosts;
    } cases[] = {
        { "two good hosts",
            "KelvaneKeyStore 1\n[SOFTWARE\\VANTRELL\\KelvaneII\\Hosts\\Lorient]\n\"HostIP\"=\"10.0.0.7\"\n"
            "\"HostPort\"=dword:3001\n[SOFTWARE\\VANTRELL\\KelvaneII\\Hosts\\Kiel]\n\"HostIP\"=\"kiel\"\n"
            "\"HostPort\"=dword:3000\n",
            "", { "Kiel", "Lorient" } },
        { "a port written as text stops the list there",
            "KelvaneKeyStore 1\n[SOFTWARE\\VANTRELL\\KelvaneII\\Hosts\\Kiel]\n\"HostIP\"=\"kiel\"\n"
            "\"HostPort\"=dword:3000\n[SOFTWARE\\VANTRELL\\KelvaneII\\Hosts\\Brest]\n\"HostIP\"=\"b\"\n"
            "\"HostPort\"=\"3000\"\n[SOFTWARE\\VANTRELL\\KelvaneII\\Hosts\\Lorient]\n\"HostIP\"=\"l\"\n"
            "\"HostPort\"=dword:3001\n",
            "QueryDWORDValue(HostPort) for Brest failed.", { "Kiel" } },
        { "an address that is no text",
            "KelvaneKeyStore 1\n[SOFTWARE\\VANTRELL\\KelvaneII\\Hosts\\Kiel]\n\"HostIP\"=hex:31,32\n"
            "\"HostPort\"=dword:3000\n",
            "QueryStringValue(HostIP) for Kiel failed.", {} },
        { "keys below a host are not hosts",
            "KelvaneKeyStore 1\n[SOFTWARE\\VANTRELL\\KelvaneII\\Hosts\\Kiel\\Old]\n\"HostIP\"=\"x\"\n"
            "\"HostPort\"=dword:1\n",
            "", {} },
    };
    for (const auto& c : cases) {
        // The map sorts by name, so the expected names are alphabetical whatever order the store
        // has. The reading order shows in the second case: Kiel is read, Brest fails, and Lorient
        // after it is never reached. Sorted reading would have met Brest first and left the map
        // empty.
        std::map<std::string, CMultiHostEntry> hosts;
        // Hosts read before the failure stay in the map, so a caller can get a message and a
        // partial list together.
        EXPECT_EQ(ReadHostList(Store(c.store), &hosts), c.failure) << c.what;
        std::vector<std::string> names;
        for (const auto& h : hosts)
            names.push_back(h.first);
        EXPECT_EQ(names, c.hosts) << c.what;
    }
}

TEST(HostList, AWrittenHostReadsBackAndAKnownNameKeepsItsEntry)
{
    port::KeyStore store;
    WriteHostEntry(store, { "Kiel", "192.168.1.20", 3000, 0 });
    std::map<std::string, CMultiHostEntry> hosts;
    // This entry is in the map before the reading and differs from the stored one in address and
    // port, so the checks below show which of the two wins.
    hosts["Kiel"] = { "Kiel", "old address", 1, 0 };
    // A name with a dot and a space still makes a single key, and 65535, the highest port number,
    // must come back unchanged.
    WriteHostEntry(store, { "St. Nazaire", "nazaire.example", 65535, 0 });
    ASSERT_EQ(ReadHostList(store, &hosts), "");
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_EQ(hosts["Kiel"].m_sAddress, "old address");
    EXPECT_EQ(hosts["St. Nazaire"].m_sAddress, "nazaire.example");
    EXPECT_EQ(hosts["St. Nazaire"].m_nPort, 65535u);
}

TEST(HostList, RemovingAHostTakesItsKeyAndWhatIsBelowItOnly)
{
    port::KeyStore store;
    WriteHostEntry(store, { "Kiel", "a", 1, 0 });
    // Kiel2 begins with the name being removed, so a removal that compared only the start of the
    // path would take it too.
    WriteHostEntry(store, { "Kiel2", "b", 2, 0 });
    store.SetText(HostKey("Kiel") + "\\Notes", "Text", "x");
    // The key was written as Kiel: names match without regard to case.
    EXPECT_TRUE(store.RemoveKey(HostKey("kiel")));
    EXPECT_FALSE(store.HasKey(HostKey("Kiel")));
    EXPECT_FALSE(store.HasKey(HostKey("Kiel") + "\\Notes"));
    EXPECT_TRUE(store.HasKey(HostKey("Kiel2")));
    // Removing a key that is already gone reports false.
    EXPECT_FALSE(store.RemoveKey(HostKey("Kiel")));
    // SubKeys gives bare names without the path, and no trace of Kiel is left through its former
    // Notes key.
    EXPECT_EQ(store.SubKeys(c_pHostsKey), std::vector<std::string> { "Kiel2" });
    // The store still finds what it keeps after the removal.
    int32_t port = 0;
    EXPECT_TRUE(store.GetNumber(HostKey("Kiel2"), "HostPort", &port));
    EXPECT_EQ(port, 2);
}

} // namespace
