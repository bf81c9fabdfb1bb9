/*
 * Saves small records through the object store into a scratch folder, then checks the bytes on
 * disk, what loads back, and what happens with damaged files, misuse and failing disks. The store
 * knows nothing of the record type: registered procedures write, build and delete it, and pass the
 * record's size through its descriptor. Data goes from OpenDestination through StoreObject to
 * Close, which puts the finished file in place, and only then back through OpenSource and
 * LoadObject. Global counters and flags let tests watch or steer the procedures, and the fixture
 * resets them for each test.
 */
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/UObjectRegistry.h"
#include "engine/UObjectStore.h"
#include "engine/UStateStream.h"
#include "engine/UString.h"
#include "support/ExpectFatal.h"
#include "support/ScratchFolder.h"
#include "support/UnwritableFolder.h"

using Bytes = std::vector<uint8_t>;

namespace {

constexpr uint32_t TEST = MakeFourCC('T', 'E', 'S', 'T');
constexpr uint32_t MATL = MakeFourCC('M', 'A', 'T', 'L');

// The object behind a test record: a number and a text.
struct Thing
{
    int32_t value = 0;
    UString text;
};

// The procedures are plain functions without access to the fixture, so they share their state with
// the tests through these globals.
int g_nInstCalls = 0;
int g_nDeleteCalls = 0;
bool g_bRegisterLoaded = false;
UObjectStore* g_pStoreUnderTest = nullptr;

// Writes the value in four bytes, then the text with a four-byte length before it, and reports the
// sum as the record's size: 4 + 4 + 2 = 10 bytes for the text "ab".
void StoreThing(uint32_t, void* object, PFile* file, UObjStoreRecordDesc* desc)
{
    Thing* t = static_cast<Thing*>(object);
    int n = WriteBigEndian32(file, &t->value);
    n += t->text.Write(*file);
    desc->size = static_cast<uint32_t>(n);
}

// Reads the fields in the order StoreThing wrote them and hands the number of bytes used, with the
// size in the descriptor, to the size check. The new object belongs to whoever called LoadObject.
void* InstThing(uint32_t, PFile* file, UObjStoreRecordDesc* desc, void*)
{
    ++g_nInstCalls;
    Thing* t = new Thing;
    int n = ReadBigEndian(file, &t->value);
    n += t->text.Read(*file);
    STATE_SIZE_CHECK(file, desc->size, static_cast<uint32_t>(n));
    // Registration happens before the object is returned, so a load that fails afterwards has to
    // undo it; the tolerant source test relies on this.
    if (g_bRegisterLoaded && g_pObjectRegistry)
        g_pObjectRegistry->AddObject(desc->name, t, desc->type);
    return t;
}

void DeleteThing(uint32_t, void* object)
{
    ++g_nDeleteCalls;
    delete static_cast<Thing*>(object);
}

// A record that stores a second record of its own while it is written.
void StoreWithChild(uint32_t, void* object, PFile* file, UObjStoreRecordDesc* desc)
{
    Thing child;
    child.value = 99;
    child.text = "child";
    int n = WriteBigEndian32(file, &static_cast<Thing*>(object)->value);
    // The nested record is stored after the parent's four bytes and before the parent's size is
    // set. That size counts only what the parent wrote itself, which is why n leaves the child
    // out.
    g_pStoreUnderTest->StoreObject(MATL, "child", &child);
    desc->size = static_cast<uint32_t>(n);
}

// Both types share the same three procedures, so tests can tell records apart by type alone. The
// constructor points the globals at this fixture's registry and store, and the destructor clears
// them before those members go.
class ObjectStore : public testing::Test
{
protected:
    ObjectStore()
    {
        g_nInstCalls = 0;
        g_nDeleteCalls = 0;
        g_bRegisterLoaded = false;
        g_pObjectRegistry = &m_registry;
        g_pStoreUnderTest = &m_store;
        for (uint32_t type : { TEST, MATL }) {
            m_store.RegisterInstProc(type, InstThing);
            m_store.RegisterStorageProc(type, StoreThing);
            m_store.RegisterDeleteProc(type, DeleteThing);
        }
    }
    ~ObjectStore() override
    {
        g_pObjectRegistry = nullptr;
        g_pStoreUnderTest = nullptr;
    }

    // Writes a file of (type, name, value, text) records.
    struct Rec
    {
        uint32_t type;
        std::string name;
        int32_t value;
        std::string text;
    };
    // Leaves a complete file on disk and no slot in use, because the file is closed again before
    // returning. An empty list gives a file with just the header.
    void WriteFile(const char* name, const std::vector<Rec>& records)
    {
        m_store.OpenDestination(m_folder.Path(), name);
        for (const Rec& r : records) {
            Thing t;
            t.value = r.value;
            t.text = r.text.c_str();
            m_store.StoreObject(r.type, r.name.c_str(), &t);
        }
        m_store.Close(name);
    }
    // The caller deletes the result. If g_bRegisterLoaded is set, the object must also be taken
    // out of the registry first, as deleting a Thing does not do that.
    Thing* Load(uint32_t type, const char* name)
    {
        return static_cast<Thing*>(m_store.LoadObject(type, name, nullptr));
    }

    // Members are destroyed in reverse order: the store goes first, while the folder holding its
    // unfinished files and the registry still exist.
    kvtest::ScratchFolder m_folder;
    UObjectRegistry m_registry;
    UObjectStore m_store;
};

// Header and descriptors hold little-endian words, 42 being 2A 00 00 00, while the record bodies
// are big-endian.
Bytes LE32(uint32_t v)
{
    return { uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24) };
}

void Append(Bytes& to, const Bytes& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

} // namespace

TEST_F(ObjectStore, EmptyDestinationIsTheBare32ByteHeader)
{
    char key[OBJ_STORE_NAME_SIZE];
    m_store.OpenDestination(m_folder.Path(), "empty.dat", key);
    EXPECT_STREQ(key, "empty.dat");
    EXPECT_STREQ(m_store.GetDestinationKey(), "empty.dat");
    // The key is matched without regard to letter case.
    m_store.Close("EMPTY.DAT");
    EXPECT_EQ(m_store.GetDestinationKey(), nullptr);
    // Signature, no descriptors, and a table offset of 32: with no records the table would start
    // right behind the header.
    Bytes expected = { 0x4C, 0x54, 0x4E, 0x56, 0, 0, 0, 0, 32, 0, 0, 0 };
    expected.resize(32, 0);
    EXPECT_EQ(m_folder.ReadBytes("empty.dat"), expected);
}

TEST_F(ObjectStore, RecordAndDescriptorLayout)
{
    WriteFile("one.dat", { { TEST, "Hull", 0x01020304, "ab" } });
    Bytes expected = { 0x4C, 0x54, 0x4E, 0x56 };
    Append(expected, LE32(1)); // one descriptor
    Append(expected, LE32(42)); // after the header and the 10-byte record
    expected.resize(32, 0);
    Append(expected, { 1, 2, 3, 4, 0, 0, 0, 2, 'a', 'b' }); // the body, big-endian
    Append(expected, LE32(TEST)); // type 'TEST' as a little-endian word
    Bytes name = { 'H', 'u', 'l', 'l' };
    name.resize(32, 0);
    Append(expected, name);
    Append(expected, LE32(10)); // size
    Append(expected, LE32(32)); // offset
    Append(expected, { 0, 0, 0, 0 }); // group, reserved
    EXPECT_EQ(m_folder.ReadBytes("one.dat"), expected);
    // Each descriptor takes 48 bytes: 4 for the type, 32 for the name, 4 each for size and offset,
    // and 4 for group and reserved.
    EXPECT_EQ(expected.size(), 32u + 10u + 48u);
}

TEST_F(ObjectStore, RecordsRoundTripAndAreToldApartByType)
{
    // Deck and deck are the same name to a lookup, so only the type keeps these two records apart.
    WriteFile("models.dat",
        { { TEST, "Deck", 1, "planks" }, { MATL, "deck", 2, "paint" }, { TEST, "Tower", 3, "" } });
    char key[OBJ_STORE_NAME_SIZE], first[OBJ_STORE_NAME_SIZE];
    ASSERT_TRUE(m_store.OpenSource(m_folder.Path(), "models.dat", key, first));
    EXPECT_STREQ(key, "models.dat");
    EXPECT_STREQ(first, "Deck");
    EXPECT_TRUE(m_store.IsOpen("MODELS.DAT"));

    Thing* deck = Load(TEST, "DECK");
    Thing* paint = Load(MATL, "Deck");
    Thing* tower = Load(TEST, "tower");
    ASSERT_TRUE(deck && paint && tower);
    EXPECT_EQ(deck->value, 1);
    EXPECT_STREQ(deck->text.GetString(), "planks");
    EXPECT_EQ(paint->value, 2);
    EXPECT_TRUE(tower->text.IsEmpty());
    // An unknown name and a type without registered procedures both give null, not a fatal error.
    EXPECT_EQ(Load(TEST, "Mast"), nullptr);
    EXPECT_EQ(Load(MakeFourCC('N', 'O', 'N', 'E'), "Deck"), nullptr);
    delete deck;
    delete paint;
    delete tower;
    m_store.Close("models.dat");
    EXPECT_FALSE(m_store.IsOpen("models.dat"));
    EXPECT_EQ(Load(TEST, "Deck"), nullptr); // no source
}

TEST_F(ObjectStore, RecordsLargerThanTheReadBufferLoadInAnyOrder)
{
    // Small records between large ones, some just around the read buffer's
    // size, each with a text of its own pattern.
    const uint32_t sizes[] = { 10, OBJ_STORE_READ_BUFFER - 20, 5, OBJ_STORE_READ_BUFFER + 1, 100 * 1024,
        OBJ_STORE_HEAD_READ, 3 * OBJ_STORE_READ_BUFFER + 7, 0, 70000 };
    const int count = (int)(sizeof sizes / sizeof sizes[0]);
    std::vector<Rec> records;
    for (int i = 0; i < count; ++i) {
        std::string text(sizes[i], ' ');
        // The letter changes every 97 characters and starts 7 further on with each record: record
        // 1 begins with h and goes on to i. Data taken from a wrong place in the file is thus
        // likely to show.
        for (uint32_t j = 0; j < sizes[i]; ++j)
            text[j] = (char)('a' + (i * 7 + j / 97) % 26);
        records.push_back({ TEST, "rec" + std::to_string(i), 1000 + i, text });
    }
    WriteFile("large.dat", records);
    // Forwards, backwards, and mixed with one record twice in a row, so that the reader has to go
    // back as well as skip ahead.
    const std::vector<int> orders[] = {
        { 0, 1, 2, 3, 4, 5, 6, 7, 8 },
        { 8, 7, 6, 5, 4, 3, 2, 1, 0 },
        { 4, 0, 6, 3, 3, 8, 1, 5, 2, 7, 4 },
    };
    for (const std::vector<int>& order : orders) {
        ASSERT_TRUE(m_store.OpenSource(m_folder.Path(), "large.dat"));
        for (int i : order) {
            Thing* t = Load(TEST, records[(size_t)i].name.c_str());
            ASSERT_NE(t, nullptr) << i;
            EXPECT_EQ(t->value, 1000 + i);
            // Record 7 has an empty text, which is compared as "" without asking GetString for it.
            EXPECT_TRUE(records[(size_t)i].text == (t->text.IsEmpty() ? "" : t->text.GetString())) << i;
            delete t;
        }
        m_store.Close("large.dat");
    }
}

TEST_F(ObjectStore, FirstOfTwoEqualNamesWins)
{
    // The second TEST record differs only in case and can't be reached by name; the MATL record
    // between them has no part in the choice.
    WriteFile("twice.dat", { { TEST, "Gun", 1, "" }, { MATL, "gun", 2, "" }, { TEST, "GUN", 3, "" } });
    ASSERT_TRUE(m_store.OpenSource(m_folder.Path(), "twice.dat"));
    Thing* t = Load(TEST, "gUn");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->value, 1);
    delete t;
}

TEST_F(ObjectStore, RegisteredObjectIsReturnedWithoutReading)
{
    WriteFile("shared.dat", { { TEST, "Sky", 7, "blue" } });
    ASSERT_TRUE(m_store.OpenSource(m_folder.Path(), "shared.dat"));
    g_bRegisterLoaded = true;
    Thing* first = Load(TEST, "Sky");
    Thing* second = Load(TEST, "SKY");
    EXPECT_EQ(first, second);
    // The second load found the object in the registry under its type and name, so the instance
    // procedure ran once and both pointers are the same object.
    EXPECT_EQ(g_nInstCalls, 1);
    // The entry has to go before the object does, or the registry would keep a pointer to freed
    // memory.
    m_registry.RemoveObject(nullptr, first, 0);
    delete first;
}

TEST_F(ObjectStore, SourcesNest)
{
    WriteFile("a.dat", { { TEST, "inA", 1, "" } });
    WriteFile("b.dat", { { TEST, "inB", 2, "" } });

    ASSERT_TRUE(m_store.OpenSource(m_folder.Path(), "a.dat"));
    ASSERT_TRUE(m_store.OpenSource(m_folder.Path(), "b.dat"));
    // Opening a source makes it the current one, and closing it gives the place back to the source
    // that was current before.
    EXPECT_STREQ(m_store.GetSourceKey(), "b.dat");
    m_store.Close("b.dat");
    EXPECT_STREQ(m_store.GetSourceKey(), "a.dat");
    Thing* t = Load(TEST, "inA");
    ASSERT_NE(t, nullptr);
    delete t;

    // A is still open from above and becomes the previous source of B once more.
    ASSERT_TRUE(m_store.OpenSource(m_folder.Path(), "b.dat"));
    m_store.Close("a.dat"); // not current: B stays
    EXPECT_STREQ(m_store.GetSourceKey(), "b.dat");
    m_store.Close("b.dat"); // its previous source is gone
    EXPECT_EQ(m_store.GetSourceKey(), nullptr);

    // The slot of a closed previous source taken by another file in between
    // does not become current in its place.
    ASSERT_TRUE(m_store.OpenSource(m_folder.Path(), "a.dat"));
    ASSERT_TRUE(m_store.OpenSource(m_folder.Path(), "b.dat"));
    m_store.Close("a.dat");
    // The destination is opened after A has closed, so it can take A's slot. B still remembers
    // that slot as its previous source, and closing B must not make c.dat the source.
    m_store.OpenDestination(m_folder.Path(), "c.dat");
    m_store.Close("b.dat");
    EXPECT_EQ(m_store.GetSourceKey(), nullptr);
    m_store.Close("c.dat");

    ASSERT_TRUE(m_store.OpenSource(m_folder.Path(), "a.dat"));
    ASSERT_TRUE(m_store.OpenSource(m_folder.Path(), "b.dat"));
    m_store.SelectSource("A.DAT");
    EXPECT_STREQ(m_store.GetSourceKey(), "a.dat");
    // Closing a key that isn't open is harmless, whereas selecting one is fatal.
    m_store.Close("nothing.dat");
    EXPECT_FATAL(m_store.SelectSource("nothing.dat"), "i == -1");
}

TEST_F(ObjectStore, LongNamesAreStoredAndMatchedByTheirFirst31Characters)
{
    std::string name(40, 'r');
    WriteFile("long.dat", { { TEST, name, 5, "" } });
    ASSERT_TRUE(m_store.OpenSource(m_folder.Path(), "long.dat"));
    // The name field has 32 bytes: 31 characters and the terminator.
    EXPECT_EQ(std::string(m_store.GetRecordDesc("long.dat", 0)->name), name.substr(0, 31));
    Thing* t = Load(TEST, name.substr(0, 31).c_str());
    ASSERT_NE(t, nullptr);
    delete t;
    // A name of 44 characters is cut to 31 before it is compared, so it still matches.
    t = Load(TEST, (name + "more").c_str());
    ASSERT_NE(t, nullptr);
    delete t;
}

TEST_F(ObjectStore, TableGrowsBeyond256Records)
{
    std::vector<Rec> records;
    for (int i = 0; i < 300; ++i)
        records.push_back({ TEST, "r" + std::to_string(i), i, std::string(i % 7, 'x') });
    WriteFile("many.dat", records);
    ASSERT_TRUE(m_store.OpenSource(m_folder.Path(), "many.dat"));
    EXPECT_EQ(m_store.GetRecordCount("many.dat"), 300);
    // First and last record, and the two on either side of the growth at 256.
    for (int i : { 0, 255, 256, 299 }) {
        Thing* t = Load(TEST, ("R" + std::to_string(i)).c_str());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->value, i);
        delete t;
    }
}

TEST_F(ObjectStore, StorageProcedureMayStoreFurtherRecords)
{
    // A store of its own is needed, because the fixture's store already has a storage procedure
    // for TEST and a second one is fatal.
    UObjectStore store;
    g_pStoreUnderTest = &store;
    store.RegisterStorageProc(TEST, StoreWithChild);
    store.RegisterStorageProc(MATL, StoreThing);
    store.RegisterInstProc(MATL, InstThing);
    store.OpenDestination(m_folder.Path(), "nested.dat");
    Thing parent;
    parent.value = 1;
    // The result is the parent's own four bytes, without the 13 bytes of the child stored
    // meanwhile.
    EXPECT_EQ(store.StoreObject(TEST, "parent", &parent), 4);
    store.Close("nested.dat");
    ASSERT_TRUE(store.OpenSource(m_folder.Path(), "nested.dat"));
    const UObjStoreRecordDesc* d0 = store.GetRecordDesc("nested.dat", 0);
    const UObjStoreRecordDesc* d1 = store.GetRecordDesc("nested.dat", 1);
    ASSERT_TRUE(d0 && d1);
    // The parent's descriptor comes first although the child was finished earlier. The child's
    // body starts where the parent's four bytes end, at 32 + 4 = 36.
    EXPECT_STREQ(d0->name, "parent");
    EXPECT_EQ(d0->offset, 32u);
    EXPECT_STREQ(d1->name, "child");
    EXPECT_EQ(d1->offset, 36u);
    Thing* child = static_cast<Thing*>(store.LoadObject(MATL, "child"));
    ASSERT_NE(child, nullptr);
    EXPECT_STREQ(child->text.GetString(), "child");
    delete child;
}

TEST_F(ObjectStore, MissingFileIsOrdinary)
{
    // A missing file gives false even for a source opened without the tolerant flag, unlike a
    // damaged one.
    EXPECT_FALSE(m_store.OpenSource(m_folder.Path(), "absent.dat"));
    EXPECT_EQ(m_store.GetSourceKey(), nullptr);
}

TEST_F(ObjectStore, TwelveFilesAtOnce)
{
    for (int i = 0; i < OBJ_STORE_MAX_FILES; ++i)
        WriteFile(("f" + std::to_string(i)).c_str(), {});
    for (int i = 0; i < OBJ_STORE_MAX_FILES; ++i)
        ASSERT_TRUE(m_store.OpenSource(m_folder.Path(), ("f" + std::to_string(i)).c_str()));
    // With all slots taken a further source is refused with false, but a further destination is
    // fatal.
    EXPECT_FALSE(m_store.OpenSource(m_folder.Path(), "f0"));
    EXPECT_FATAL(m_store.OpenDestination(m_folder.Path(), "more"), "i == -1");
}

TEST_F(ObjectStore, MisuseIsFatal)
{
    EXPECT_FATAL(m_store.RegisterInstProc(TEST, InstThing), "desc.procInst != 0");
    EXPECT_FATAL(m_store.RegisterStorageProc(TEST, StoreThing), "desc.procStorage != 0");
    EXPECT_FATAL(m_store.RegisterDeleteProc(TEST, DeleteThing), "desc.procDelete != 0");
    EXPECT_FATAL(
        {
            for (uint32_t i = 1; i <= 33; ++i)
                m_store.RegisterDeleteProc(i, DeleteThing);
        },
        "i == -1");
    Thing t;
    EXPECT_FATAL(
        m_store.StoreObject(TEST, "x", &t), "nDestination < 0 || nDestination >= OBJ_STORE_MAX_FILES");
    // No destination is open here either, yet the type is what gets reported, so the type is
    // looked up before the destination is checked. The same holds for the missing storage
    // procedure below.
    EXPECT_FATAL(m_store.StoreObject(MakeFourCC('N', 'O', 'N', 'E'), "x", &t), "i == -1");
    UObjectStore store;
    store.RegisterInstProc(TEST, InstThing);
    EXPECT_FATAL(store.StoreObject(TEST, "x", &t), "typeDesc.procStorage == 0");
}

// A destination is written beside the file it replaces: a save cut short
// leaves the old file whole and the unfinished one with its placeholder header.
TEST_F(ObjectStore, UnclosedDestinationLeavesTheOldFileWhole)
{
    {
        UObjectStore store;
        store.RegisterStorageProc(TEST, StoreThing);
        store.OpenDestination(m_folder.Path(), "crash.dat");
        Thing t;
        store.StoreObject(TEST, "kept", &t);
        store.Close("crash.dat");
    }
    const Bytes before = m_folder.ReadBytes("crash.dat");
    {
        UObjectStore store;
        store.RegisterStorageProc(TEST, StoreThing);
        store.OpenDestination(m_folder.Path(), "crash.dat");
        Thing t;
        // No Close follows: the store is destroyed with the destination still open, as in a save
        // that was cut short.
        store.StoreObject(TEST, "lost", &t);
    }
    EXPECT_EQ(m_folder.ReadBytes("crash.dat"), before);
    // The unfinished temporary file goes with the store.
    EXPECT_FALSE(std::filesystem::exists(m_folder.File("crash.dat.part")));
}

// A save onto a full disk or into a folder that cannot be written fails
// without ending the program: the file it was to replace is byte-identical
// afterwards and nothing is left beside it.
TEST_F(ObjectStore, DestinationThatCannotBeWrittenKeepsTheOldFile)
{
    WriteFile("patrol.gam", { { TEST, "World", 1, "the patrol as it was" } });
    const Bytes before = m_folder.ReadBytes("patrol.gam");
    // StoreObject's result is ignored; a failure while writing has to come out of Close. When the
    // destination can't even be opened, nothing may be stored, as storing without a destination is
    // fatal.
    const auto write = [&] {
        char key[OBJ_STORE_NAME_SIZE] = {};
        if (!m_store.OpenDestination(m_folder.Path(), "patrol.gam", key))
            return false;
        Thing t;
        t.value = 2;
        t.text = std::string(3000, 'w').c_str();
        m_store.StoreObject(TEST, "World", &t);
        return m_store.Close(key);
    };
    // Counts what is in the folder besides the save itself, such as a leftover temporary file.
    const auto leftBeside = [&] {
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.Dir()))
            files += entry.path().filename() != "patrol.gam" ? 1 : 0;
        return files;
    };
    {
        // The disk fills while the records are written.
        kvtest::FullDisk full(".part");
        EXPECT_FALSE(write());
    }
    EXPECT_EQ(m_folder.ReadBytes("patrol.gam"), before);
    EXPECT_EQ(leftBeside(), 0);
    {
        kvtest::ReadOnlyFolder locked(m_folder.Dir());
        // Where the folder can't be locked this part is skipped, and the checks after it hold
        // anyway.
        if (locked.Ok()) {
            EXPECT_FALSE(write());
            EXPECT_EQ(m_store.GetDestinationKey(), nullptr) << "no destination is left current";
        }
    }
    EXPECT_EQ(m_folder.ReadBytes("patrol.gam"), before);
    EXPECT_EQ(leftBeside(), 0);
    // With room again the same store saves.
    EXPECT_TRUE(write());
    // The new record has another value and a text of 3000 letters, so a save that really happened
    // must differ from the old bytes.
    EXPECT_NE(m_folder.ReadBytes("patrol.gam"), before);
}

// Closing puts the new file in place of the old one, whatever its letter case.
TEST_F(ObjectStore, ClosedDestinationReplacesTheOldFile)
{
    for (const char* name : { "SAVE.DAT", "save.dat" }) {
        UObjectStore store;
        store.RegisterStorageProc(TEST, StoreThing);
        store.OpenDestination(m_folder.Path(), name);
        Thing t;
        // The record bears the file's name in its own spelling, which marks the save the bytes
        // came from.
        store.StoreObject(TEST, name, &t);
        store.Close(name);
    }
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Dir()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
    const Bytes bytes = m_folder.ReadBytes("SAVE.DAT");
    // The search is exact about case, so only the second save can satisfy it. The - 1 leaves out
    // the literal's terminator.
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), std::begin("save.dat"), std::end("save.dat") - 1),
        bytes.end());
}

// ---------------------------------------------------------------------------
// Damaged files

namespace {

// One way to spoil a good file, with the text the fatal error must contain when an ordinary source
// opens it.
struct Damage
{
    const char* what;
    std::function<void(Bytes&)> apply;
    const char* fatalText;
};

} // namespace

TEST_F(ObjectStore, DamagedFilesAreFatalOrMissingOnRequest)
{
    // The edits go by the layout: the count is at byte 4 and the table offset at byte 8. With one
    // record the descriptor is the end of the file, its size field 12 bytes and its offset field 8
    // bytes before the end.
    const Damage cases[] = {
        { "shorter than the header", [](Bytes& b) { b.resize(20); }, "(desc.file.GetLastError()!=0)" },
        { "wrong signature", [](Bytes& b) { b[0] = 'X'; }, "desc.header.signature != OBJ_STORE_SIGNATURE" },
        { "huge count",
            [](Bytes& b) {
                Bytes v = LE32(0x7FFFFFFF);
                std::copy(v.begin(), v.end(), b.begin() + 4);
            },
            "descriptor table outside the file" },
        { "count one too many",
            [](Bytes& b) {
                // The good file has 89 bytes: 32 of header, 9 of record and 48 of descriptor. Two
                // descriptors from offset 41 would need 41 + 96 = 137.
                Bytes v = LE32(2);
                std::copy(v.begin(), v.end(), b.begin() + 4);
            },
            "descriptor table outside the file" },
        { "table offset past the end",
            [](Bytes& b) {
                // In 32 bits this offset plus the 48 bytes of one descriptor wraps round to 32,
                // which looks like a place inside the file; the check has to catch it nonetheless.
                Bytes v = LE32(0xFFFFFFF0);
                std::copy(v.begin(), v.end(), b.begin() + 8);
            },
            "descriptor table outside the file" },
        { "table inside the header",
            [](Bytes& b) {
                // A descriptor at 4 would end at 52, well within the 89 bytes, so comparing with
                // the file's length is not enough.
                Bytes v = LE32(4);
                std::copy(v.begin(), v.end(), b.begin() + 8);
            },
            "descriptor table outside the file" },
        { "record size past the end",
            [](Bytes& b) {
                Bytes v = LE32(0x100000);
                std::copy(v.begin(), v.end(), b.end() - 12);
            },
            "record outside the file" },
        { "record offset past the end",
            [](Bytes& b) {
                // Adding the record's 9 bytes in 32 bits would wrap to 8, so this sum must not
                // pass as inside the file either.
                Bytes v = LE32(0xFFFFFFFF);
                std::copy(v.begin(), v.end(), b.end() - 8);
            },
            "record outside the file" },
    };
    WriteFile("good.dat", { { TEST, "Bow", 1, "x" } });
    const Bytes good = m_folder.ReadBytes("good.dat");
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        Bytes bad = good;
        d.apply(bad);
        m_folder.Write("bad.dat", bad);
        EXPECT_FATAL(m_store.OpenSource(m_folder.Path(), "bad.dat"), d.fatalText);
        char key[OBJ_STORE_NAME_SIZE] = "untouched";
        // The last argument makes the source tolerant: the same damage now gives false. The key
        // buffer is filled in only when opening succeeds.
        EXPECT_FALSE(m_store.OpenSource(m_folder.Path(), "bad.dat", key, nullptr, true));
        EXPECT_STREQ(key, "untouched");
        EXPECT_EQ(m_store.GetSourceKey(), nullptr);
    }
    // Every refusal gave its slot back.
    for (int i = 0; i < OBJ_STORE_MAX_FILES; ++i) {
        std::string name = "copy" + std::to_string(i);
        m_folder.Write(name, good);
        // Had the refusals above kept their slots, the table would run out before the last copy is
        // open.
        ASSERT_TRUE(m_store.OpenSource(m_folder.Path(), name.c_str(), nullptr, nullptr, true));
    }
}

TEST_F(ObjectStore, UnterminatedNameIsTerminated)
{
    WriteFile("name.dat", { { TEST, "Bow", 1, "x" } });
    Bytes b = m_folder.ReadBytes("name.dat");
    // The name field lies 4 bytes into the 48-byte descriptor, hence 44 bytes before the end, and
    // stops where the size field starts.
    std::fill(b.end() - 44, b.end() - 12, 'Q'); // 32 letters, no terminator
    m_folder.Write("name.dat", b);
    char first[OBJ_STORE_NAME_SIZE];
    ASSERT_TRUE(m_store.OpenSource(m_folder.Path(), "name.dat", nullptr, first));
    // The last of the 32 letters gives way to the terminator, and lookups work with the 31 that
    // are left.
    EXPECT_EQ(std::string(first), std::string(31, 'Q'));
    Thing* t = Load(TEST, std::string(31, 'q').c_str());
    ASSERT_NE(t, nullptr);
    delete t;
}

TEST_F(ObjectStore, DamagedRecordOfATolerantSourceReadsAsMissing)
{
    WriteFile("tile.dat", { { TEST, "Tile", 1, "abcdef" }, { TEST, "Other", 2, "ok" } });
    Bytes b = m_folder.ReadBytes("tile.dat");
    // The body starts at 32 with the four-byte value; the text's big-endian length follows at 36,
    // so its lowest byte is at 39. The real text has 6 bytes.
    b[32 + 7] = 200; // the text claims 200 bytes
    m_folder.Write("tile.dat", b);

    ASSERT_TRUE(m_store.OpenSource(m_folder.Path(), "tile.dat", nullptr, nullptr, true));
    g_bRegisterLoaded = true;
    EXPECT_EQ(Load(TEST, "Tile"), nullptr);
    // InstThing had already made and registered a Thing when the damage was noticed, so the store
    // has to dispose of it through the type's delete procedure.
    EXPECT_EQ(g_nDeleteCalls, 1);
    EXPECT_EQ(m_registry.GetObject("Tile", TEST), nullptr); // unregistered before deletion
    // The damage stays with its record: the source remains open and its other records still load.
    Thing* other = Load(TEST, "Other");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->value, 2);
    m_registry.RemoveObject(nullptr, other, 0);
    delete other;
    m_store.Close("tile.dat");

    // The same record from an ordinary source is the fatal mismatch.
    ASSERT_TRUE(m_store.OpenSource(m_folder.Path(), "tile.dat"));
    g_bRegisterLoaded = false;
    EXPECT_FATAL(Load(TEST, "Tile"), "string longer than the data left");
}

TEST_F(ObjectStore, CloseSaysWhetherTheFileWasPutInPlace)
{
    WriteFile("game.sav", { { TEST, "Boat", 1, "old" } });
    const Bytes before = m_folder.ReadBytes("game.sav");
    // Nothing is stored, so the file put in place is a bare header and differs from the old one.
    m_store.OpenDestination(m_folder.Path(), "game.sav");
    EXPECT_TRUE(m_store.Close("game.sav"));
    EXPECT_NE(before, m_folder.ReadBytes("game.sav"));
    EXPECT_FALSE(m_store.Close("game.sav")); // no longer open
}

// The folder turns read-only while a game is being saved into it: the save
// must report that it failed, and the file keeps the earlier game. Root may
// write anywhere, so the save then runs as an ordinary user.
TEST_F(ObjectStore, ADestinationThatCannotTakeItsFilesPlaceSaysSo)
{
    WriteFile("game.sav", { { TEST, "Boat", 1, "old" } });
    const Bytes before = m_folder.ReadBytes("game.sav");
    const std::string saves = m_folder.Dir();
    // Lets the ordinary user of the child process reach the folder whoever created it.
    ASSERT_EQ(0, ::chmod(saves.c_str(), 0777));
    // Runs in a child process, so the change of user and the exit do not touch the other tests.
    // The folder is given away first because only its owner may chmod it later, and the group
    // changes before the user because the right to do so is lost afterwards. Exit code 0 means
    // Close reported the failure, 1 that it claimed success, 3 and 4 that the preparations failed.
    // _Exit runs no destructors, so the child does not clean up the scratch folder the parent
    // still needs.
    EXPECT_EXIT(
        {
            const uid_t nobody = 65534;
            if (::geteuid() == 0
                && (::chown(saves.c_str(), nobody, nobody) != 0 || ::setgid(nobody) != 0
                    || ::setuid(nobody) != 0))
                std::_Exit(3);
            m_store.OpenDestination(m_folder.Path(), "game.sav");
            Thing t;
            t.value = 2;
            m_store.StoreObject(TEST, "Boat", &t);
            if (::chmod(saves.c_str(), 0555) != 0)
                std::_Exit(4);
            std::_Exit(m_store.Close("game.sav") ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
    ::chmod(saves.c_str(), 0755);
    // Replacing a file needs write permission on its folder, which the child had taken away, so
    // the earlier game must be unchanged. The mode was restored just before so that the folder can
    // be removed again.
    EXPECT_EQ(before, m_folder.ReadBytes("game.sav"));
}
