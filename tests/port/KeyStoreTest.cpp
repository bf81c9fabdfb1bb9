/*
 * Checks the text store that keeps settings as named values under keys. Values go in through the
 * setters or by parsing, Format and Save write them out, and loading must give the same store
 * back. Parse is strict: one bad line fails the whole text and leaves the store empty. Salvage
 * instead keeps the lines that read and collects the numbers of the others. The remaining tests
 * cover the file side: the size limit, where the files lie, and dated backups of damaged ones.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/KeyStore.h"
#include "support/TempFolder.h"

namespace {
const char kKey[] = "SOFTWARE\\Vantrell\\KelvaneII";

// The length is passed along, so Parse gets the exact extent of the text. The line pointer may be
// left out when the place of an error does not matter.
port::KeyStoreStatus ParseText(port::KeyStore& store, const std::string& text, int* line = nullptr)
{
    return store.Parse(text.data(), text.size(), line);
}
} // namespace

TEST(KeyStore, ValuesOfEveryKindSurviveASaveAndLoad)
{
    TempFolder temp;
    port::KeyStore store;
    // Text with bytes that need escaping: quotes, backslash, CR LF, 8-bit.
    const char text[] = "C:\\Games \"Kelvane\"\r\n\xe4\xf6";
    store.SetText(kKey, "Installation", text);
    // Numbers are stored as 32 unsigned bits. GetNumber reads them back as signed, so -3 has to
    // survive the round trip.
    store.SetNumber(kKey, "LODBias", static_cast<uint32_t>(-3));
    store.SetNumber(kKey, "DDrawWidth", 1024);
    const uint8_t blob[] = { 0, 1, 0xfe, 0xff };
    store.Set(kKey, "Blob", port::KeyKind::Binary, blob, sizeof(blob));
    // A value without data still exists: Find has to return it with empty data, which differs from
    // the null for a missing value.
    store.Set(kKey, "Empty", port::KeyKind::Binary, nullptr, 0);
    store.SetText("Other\\Key", "Name", "");

    // The test does not create the folder sub, so Save has to make it.
    std::string path = temp / "sub/user.keys";
    ASSERT_EQ(port::KeyStoreStatus::Ok, store.Save(path));
    port::KeyStore loaded;
    ASSERT_EQ(port::KeyStoreStatus::Ok, loaded.Load(path));

    char buffer[64];
    // Key and value names are looked up in any letter case; the spelling here differs from the one
    // stored.
    ASSERT_TRUE(loaded.GetText(kKey, "installation", buffer, sizeof(buffer)));
    EXPECT_STREQ(text, buffer);
    int32_t number = 0;
    ASSERT_TRUE(loaded.GetNumber(kKey, "LODBIAS", &number));
    EXPECT_EQ(-3, number);
    ASSERT_TRUE(loaded.GetNumber(kKey, "DDrawWidth", &number));
    EXPECT_EQ(1024, number);
    const port::KeyValue* value = loaded.Find(kKey, "Blob");
    ASSERT_NE(nullptr, value);
    EXPECT_EQ(port::KeyKind::Binary, value->kind);
    EXPECT_EQ(std::vector<uint8_t>(blob, blob + 4), value->data);
    ASSERT_NE(nullptr, loaded.Find(kKey, "Empty"));
    EXPECT_TRUE(loaded.Find(kKey, "Empty")->data.empty());
    EXPECT_TRUE(loaded.HasKey("other\\key"));
    // Comparing the written form of both stores also covers the order of the values and the kinds
    // not read one by one above.
    EXPECT_EQ(store.Format(), loaded.Format());
}

TEST(KeyStore, TextLongerThanTheBufferReadsAsMissing)
{
    port::KeyStore store;
    store.SetText(kKey, "Language", "English"); // 7 characters and the terminator
    char buffer[8];
    EXPECT_TRUE(store.GetText(kKey, "Language", buffer, 8));
    EXPECT_STREQ("English", buffer);
    std::memset(buffer, 'z', sizeof(buffer));
    // One byte too few for the terminator makes the read fail; the text is not cut to fit.
    EXPECT_FALSE(store.GetText(kKey, "Language", buffer, 7));
    // The size goes in as the room in the buffer and comes back as the size of the value, so a
    // caller can learn how much to provide.
    uint32_t size = 4;
    EXPECT_FALSE(store.Query(kKey, "Language", buffer, &size));
    EXPECT_EQ(8u, size); // the length it would need
    EXPECT_FALSE(store.GetText(kKey, "Missing", buffer, 8));
    EXPECT_FALSE(store.GetText("No\\Such\\Key", "Language", buffer, 8));
}

TEST(KeyStore, NumbersAreReadAsBytesWhateverTheKind)
{
    port::KeyStore store;
    store.SetText(kKey, "Short", "7"); // two bytes: '7' and the terminator
    store.SetText(kKey, "Long", "1024x768x32");
    int32_t value = 0x11223344;
    ASSERT_TRUE(store.GetNumber(kKey, "Short", &value));
    // The value starts in memory as 44 33 22 11. The text's two bytes, 37 00, replace the first
    // two, and 37 00 22 11 read as a little-endian number is 0x11220037.
    EXPECT_EQ(0x11220037, value); // the bytes past the value keep what was there
    // This text takes 12 bytes with its terminator, more than the four of a number, so it cannot
    // be read as one.
    EXPECT_FALSE(store.GetNumber(kKey, "Long", &value));
}

TEST(KeyStore, VersionsAndDamageAreToldApart)
{
    struct Case
    {
        const char* text;
        port::KeyStoreStatus status;
        int line;
    };
    const Case cases[] = {
        { "KelvaneKeyStore 1\n[K]\n\"a\"=dword:5\n", port::KeyStoreStatus::Ok, 0 },
        { "; comment\r\n\r\nKelvaneKeyStore 1\r\n", port::KeyStoreStatus::Ok, 0 },
        { "KelvaneKeyStore 2\n", port::KeyStoreStatus::TooNew, 1 },
        { "KelvaneKeyStore 0\n", port::KeyStoreStatus::TooOld, 1 },
        { "KelvaneKeyStore x\n", port::KeyStoreStatus::Malformed, 1 },
        { "", port::KeyStoreStatus::Malformed, 0 },
        { "Windows Registry Editor Version 5.00\n", port::KeyStoreStatus::Malformed, 1 },
        { "KelvaneKeyStore 1\n\"a\"=dword:5\n", port::KeyStoreStatus::Malformed, 2 },
        { "KelvaneKeyStore 1\n[K]\n\"a\"=dword:99999999999\n", port::KeyStoreStatus::Malformed, 3 },
        { "KelvaneKeyStore 1\n[K]\n\"a\"=dword:\n", port::KeyStoreStatus::Malformed, 3 },
        { "KelvaneKeyStore 1\n[K]\n\"a\"=hex:0g\n", port::KeyStoreStatus::Malformed, 3 },
        { "KelvaneKeyStore 1\n[K]\n\"a\"=hex:01,\n", port::KeyStoreStatus::Malformed, 3 },
        { "KelvaneKeyStore 1\n[K]\n\"a\"=\"open\n", port::KeyStoreStatus::Malformed, 3 },
        { "KelvaneKeyStore 1\n[K]\n\"a\"=\"bad \\x4\"\n", port::KeyStoreStatus::Malformed, 3 },
        { "KelvaneKeyStore 1\n[K]\n\"a\"=\"x\" trailing\n", port::KeyStoreStatus::Malformed, 3 },
        { "KelvaneKeyStore 1\n[K\n", port::KeyStoreStatus::Malformed, 2 },
        { "KelvaneKeyStore 1\n[K]\nname=dword:1\n", port::KeyStoreStatus::Malformed, 3 },
    };
    for (const Case& c : cases) {
        port::KeyStore store;
        // Put in beforehand so that the check below can tell a cleared store from an untouched
        // one.
        store.SetNumber("Before", "x", 1);
        // Starts at -1, a value no case expects, so the comparison shows that Parse sets the line
        // on success as well.
        int line = -1;
        EXPECT_EQ(c.status, ParseText(store, c.text, &line)) << c.text;
        EXPECT_EQ(c.line, line) << c.text;
        if (c.status != port::KeyStoreStatus::Ok) {
            EXPECT_FALSE(store.HasKey("Before")) << "a failed parse leaves an empty store";
        }
    }
}

TEST(KeyStore, AMissingFileIsToldFromADamagedOne)
{
    TempFolder temp;
    port::KeyStore store;
    EXPECT_EQ(port::KeyStoreStatus::Missing, store.Load(temp / "none.keys"));
    temp.Write("bad.keys", "garbage");
    EXPECT_EQ(port::KeyStoreStatus::Malformed, store.Load(temp / "bad.keys"));
}

TEST(KeyStore, LaterValuesReplaceEarlierOnesAndRemoveForgets)
{
    port::KeyStore store;
    // [K] and [k] are the same key, and so are the names A and a, so the second value replaces the
    // first: 2 is read.
    ASSERT_EQ(port::KeyStoreStatus::Ok,
        ParseText(store, "KelvaneKeyStore 1\n[K]\n\"A\"=dword:1\n[k]\n\"a\"=dword:2\n"));
    int32_t value = 0;
    ASSERT_TRUE(store.GetNumber("K", "A", &value));
    EXPECT_EQ(2, value);
    EXPECT_TRUE(store.Remove("K", "a"));
    EXPECT_FALSE(store.Remove("K", "a"));
    EXPECT_EQ(nullptr, store.Find("K", "A"));
    // Removing its last value does not remove the key.
    EXPECT_TRUE(store.HasKey("K"));
}

TEST(KeyStore, MachineHiveCanBePointedElsewhere)
{
    port::SetMachineKeyFile("/tmp/somewhere/machine.keys");
    EXPECT_EQ("/tmp/somewhere/machine.keys", port::HiveFile(port::Hive::Machine));
    port::SetMachineKeyFile("");
    // By default it lies beside the program's folder: <game>/Common/machine.keys.
    std::string path = port::MachineKeyFile();
    EXPECT_NE(std::string::npos, path.find("/Common/machine.keys"));
    // The user's file follows XDG_CONFIG_HOME, with kelvane/user.keys added to it.
    ScopedEnv config("XDG_CONFIG_HOME", "/tmp/cfgtest");
    EXPECT_EQ("/tmp/cfgtest/kelvane/user.keys", port::HiveFile(port::Hive::User));
}

// Salvaging keeps every line that reads and names the ones that do not; a
// value below a damaged key line has no key to go to and is named too.
TEST(KeyStore, SalvageKeepsWhatReadsAndNamesTheDamagedLines)
{
    struct Case
    {
        const char* text;
        std::vector<int> damaged;
        std::vector<const char*> kept; // values of key K that must read
    };
    const Case cases[] = {
        { "KelvaneKeyStore 1\n[K]\n\"a\"=dword:1\n\"b\"=dword:9x\n\"c\"=\"text\"\n", { 4 }, { "a", "c" } },
        { "KelvaneKeyStore 1\r\n[K]\r\n\"a\"=hex:01,0\r\n\"b\"=dword:2\r\n", { 3 }, { "b" } },
        // A lost header: the values below it still count.
        { "[K]\n\"a\"=dword:1\n", { 1 }, { "a" } },
        { "KelvaneKeyStore x\n[K]\n\"a\"=dword:1\n", { 1 }, { "a" } },
        { "KelvaneKeyStore 1\n[K]\n\"a\"=dword:1\n[L\n\"b\"=dword:2\n[K]\n\"c\"=dword:3\n", { 4, 5 },
            { "a", "c" } },
        { "KelvaneKeyStore 1\n\"a\"=dword:1\n[K]\n\"b\"=dword:2\n", { 2 }, { "b" } },
    };
    for (const Case& c : cases) {
        port::KeyStore store;
        std::vector<int> damaged;
        // Damaged lines do not change the status: it is Ok, and a caller has to look at the list
        // to learn of them.
        ASSERT_EQ(port::KeyStoreStatus::Ok, store.Salvage(c.text, std::strlen(c.text), damaged)) << c.text;
        EXPECT_EQ(c.damaged, damaged) << c.text;
        for (const char* name : c.kept)
            EXPECT_NE(nullptr, store.Find("K", name)) << c.text << " keeps " << name;
    }
    // A newer store is not salvaged: its lines may mean something else.
    port::KeyStore store;
    std::vector<int> damaged;
    EXPECT_EQ(port::KeyStoreStatus::TooNew, store.Salvage("KelvaneKeyStore 7\n[K]\n", 20, damaged));
    // At most five numbers are written out and the rest are counted: seven lines give five and "2
    // more".
    EXPECT_EQ("lines 3, 7, 12, 13, 14 and 2 more", port::DamagedLinesText({ 3, 7, 12, 13, 14, 15, 16 }));
    EXPECT_EQ("line 4", port::DamagedLinesText({ 4 }));
}

// A file beyond the limit is refused from its size alone, before it is read.
TEST(KeyStore, AFileBeyondTheSizeLimitIsRefusedUnread)
{
    TempFolder temp;
    std::string text = "KelvaneKeyStore 1\n[K]\n";
    // Comment lines are valid, so only the size can be the reason for the refusal.
    while (text.size() <= port::KEYSTORE_SIZE_MAX)
        text += "; padding padding padding padding padding padding padding padding\n";
    temp.Write("big.keys", text);
    port::KeyStore store;
    store.SetNumber("Before", "x", 1);
    EXPECT_EQ(port::KeyStoreStatus::TooLarge, store.Load(temp / "big.keys"));
    EXPECT_FALSE(store.HasKey("Before"));
    std::vector<int> damaged;
    EXPECT_EQ(port::KeyStoreStatus::TooLarge, store.LoadSalvaging(temp / "big.keys", damaged));
    EXPECT_STREQ("larger than 1 MB, not read", port::KeyStoreStatusText(port::KeyStoreStatus::TooLarge));
    // The same limit holds for text in memory, not just for files.
    EXPECT_EQ(port::KeyStoreStatus::TooLarge, ParseText(store, text));

    // Just below the limit it reads.
    text.resize(port::KEYSTORE_SIZE_MAX);
    text.back() = '\n';
    temp.Write("limit.keys", text);
    EXPECT_EQ(port::KeyStoreStatus::Ok, store.Load(temp / "limit.keys"));
}

// The index follows every change: names in any letter case, removal in the
// middle, and the order values were made in stays the written order.
TEST(KeyStore, TheIndexFollowsRemovalsAndKeepsTheOrder)
{
    port::KeyStore store;
    for (const char* name : { "One", "Two", "Three", "Four" })
        store.SetText("Key", name, name);
    // Removing the second of four shifts the later ones. An index not brought up to date would
    // then find the wrong value for Three or Four.
    EXPECT_TRUE(store.Remove("KEY", "two"));
    // Setting an existing name in another case changes the value where it stands and keeps the
    // first spelling, so the output has "Four"="4" in third place.
    store.SetText("key", "FOUR", "4");
    store.SetText("Key", "Five", "5");
    EXPECT_EQ(
        "KelvaneKeyStore 1\n[Key]\n\"One\"=\"One\"\n\"Three\"=\"Three\"\n\"Four\"=\"4\"\n\"Five\"=\"5\"\n",
        store.Format());
    char text[8];
    ASSERT_TRUE(store.GetText("KEY", "three", text, sizeof text));
    EXPECT_STREQ("Three", text);
    EXPECT_EQ(nullptr, store.Find("Key", "Two"));
}

// A damaged file is kept beside itself under a dated name, copied or moved.
TEST(KeyStore, BackupsOfDamagedFilesGetDatedNamesOfTheirOwn)
{
    TempFolder temp;
    const std::string path = temp.Write("user.keys", "damaged\n");
    const std::string first = port::BackUpDamagedFile(path, false);
    // Made right after the first, when the date in the name may well be the same. The names must
    // still differ, or the second backup would overwrite the first.
    const std::string second = port::BackUpDamagedFile(path, false);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(0u, first.rfind(path + ".damaged-", 0)) << first;
    EXPECT_EQ("damaged\n", TempFolder::Read(first));
    EXPECT_EQ("damaged\n", TempFolder::Read(path)) << "a copy leaves the file";
    const std::string moved = port::BackUpDamagedFile(path, true);
    EXPECT_EQ("damaged\n", TempFolder::Read(moved));
    EXPECT_EQ("", TempFolder::Read(path)) << "a move takes it away";
    // An empty name is the sign that no backup was made.
    EXPECT_EQ("", port::BackUpDamagedFile(temp / "missing.keys", false));
}
