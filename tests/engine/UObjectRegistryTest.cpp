/*
 * Checks the table that finds objects by name and type, and the table of reference counts behind
 * the TPtr handles. The two meet when the last handle to an object goes: the object is destroyed
 * and its registry entry disappears with it. Tests that use handles run on a fixture which
 * publishes both tables through the engine's globals, while the others build a table of their own.
 * Small counters in the test types show how often something was really destroyed, and fatal errors
 * are matched by their message text.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/PNetwork.h"
#include "engine/TPtrMgr.h"
#include "engine/UByteOrder.h"
#include "engine/UObjectRegistry.h"
#include "support/CountingSession.h"
#include "support/ExpectFatal.h"

namespace {

constexpr uint32_t IMAG = MakeFourCC('I', 'M', 'A', 'G');
constexpr uint32_t NODE = MakeFourCC('N', 'O', 'D', 'E');

// A shared resource that counts its deletions.
struct Resource
{
    explicit Resource(int* deleted)
        : m_pDeleted(deleted)
    {
    }
    virtual ~Resource() { ++*m_pDeleted; }
    int* m_pDeleted;
};

// A type without a virtual destructor that destroys itself its own way.
struct Library
{
    int* released;
    void Destroy()
    {
        ++*released;
        // The counter is raised first, because the members may not be touched once the object has
        // deleted itself.
        delete this;
    }
};

// Handles find their tables through the two globals, so these must be set before a test creates
// its first TPtr. The table has 512 slots, the number the full-table and overflow tests count on.
class Shared : public testing::Test
{
protected:
    Shared()
    {
        g_pObjectRegistry = &m_registry;
        g_pPtrMgr = &m_ptrMgr;
    }
    ~Shared() override
    {
        // A test's local handles are already gone here, since the test body returns before the
        // fixture is destroyed; their last releases still find both tables.
        g_pObjectRegistry = nullptr;
        g_pPtrMgr = nullptr;
    }
    UObjectRegistry m_registry;
    TPtrMgr m_ptrMgr { 512 };
};

} // namespace

// Stands outside the unnamed namespace, because a specialization has to be declared in a namespace
// that encloses its template, and ahead of the first use of TPtr<Library>.
template <> struct TPtrTraits<Library>
{
    static void Destroy(Library* library) { library->Destroy(); }
};

TEST(UObjectRegistry, NamesAreUniquePerTypeWithoutRegardToCase)
{
    UObjectRegistry registry;
    int a = 0, b = 0;
    registry.AddObject("Tex", &a, IMAG);
    registry.AddObject("TEX", &b, NODE);
    EXPECT_EQ(registry.GetObject("tex", IMAG), &a);
    EXPECT_EQ(registry.GetObject("tEx", NODE), &b);
    // For a lookup, type 0 is a type like others and matches neither entry; in RemoveObject with
    // an object pointer it stands for any type.
    EXPECT_EQ(registry.GetObject("tex", 0), nullptr);
    EXPECT_FATAL(registry.AddObject("TEX", &b, IMAG), "UObjectRegistry::AddObject(TEX) already exists\n");
}

TEST(UObjectRegistry, LongNamesKeepTheirFirst31Characters)
{
    UObjectRegistry registry;
    int a = 0;
    std::string name(40, 'n');
    // Index 30 is the 31st and last character kept. A name cut to 30 characters lacks the X and
    // must miss, while whatever follows the X is ignored.
    name[30] = 'X';
    registry.AddObject(name.c_str(), &a, IMAG);
    EXPECT_EQ(registry.GetObject(name.substr(0, 31).c_str(), IMAG), &a);
    EXPECT_EQ(registry.GetObject((name.substr(0, 31) + "other").c_str(), IMAG), &a);
    EXPECT_EQ(registry.GetObject(name.substr(0, 30).c_str(), IMAG), nullptr);
    EXPECT_EQ(std::string(registry.GetEntry(0).name).size(), 31u);
}

TEST(UObjectRegistry, LookupsFoldOnlyTheLettersAToZ)
{
    UObjectRegistry registry;
    int tex = 0, accented = 0, bracket = 0;
    registry.AddObject("Tex_01", &tex, IMAG);
    registry.AddObject("\xE9t\xE9", &accented, IMAG); // Windows-1252 lower-case e acute
    registry.AddObject("[a]", &bracket, IMAG);
    // Upper and lower case e acute are 32 apart, just like T and t, so a fold that added 32 to
    // more than A to Z would wrongly match the last cases.
    struct Case
    {
        const char* name;
        uint32_t type;
        const void* found;
    } cases[] = {
        { "tex_01", IMAG, &tex }, { "TEX_01", IMAG, &tex }, { "Tex_01", NODE, nullptr },
        { "Tex_0", IMAG, nullptr }, { "Tex_011", IMAG, nullptr }, { "", IMAG, nullptr },
        { nullptr, IMAG, nullptr }, { "\xE9T\xE9", IMAG, &accented },
        { "\xC9T\xC9", IMAG, nullptr }, // upper-case E acute is another byte
        { "[A]", IMAG, &bracket }, { "{a}", IMAG, nullptr }, // '[' + 32
    };
    for (const Case& c : cases)
        EXPECT_EQ(registry.GetObject(c.name, c.type), c.found) << (c.name ? c.name : "(null)");
}

TEST(UObjectRegistry, RemovedNamesCanBeRegisteredAgain)
{
    UObjectRegistry registry;
    int a = 0, b = 0, c = 0;
    registry.AddObject("Hull", &a, NODE);
    registry.AddObject("Deck", &b, NODE);
    registry.RemoveObject(nullptr, &a, 0);
    EXPECT_EQ(registry.GetObject("hull", NODE), nullptr);
    registry.AddObject("HULL", &c, NODE); // no duplicate: the old entry is gone
    // The freed entry 0 is taken again although entry 1 is in use, so an index is no lasting
    // identity for an object.
    EXPECT_EQ(registry.FindIndex("Hull", NODE), 0);
    EXPECT_EQ(registry.GetObject("hull", NODE), &c);
    registry.RemoveObject("deck", nullptr, NODE);
    registry.AddObject("Deck", &a, NODE);
    EXPECT_EQ(registry.FindIndex("DECK", NODE), 1);
    EXPECT_EQ(registry.GetObject("deck", NODE), &a);
    EXPECT_EQ(registry.GetCount(), 2);
}

TEST(UObjectRegistry, RemoveFreesEntriesForReuse)
{
    UObjectRegistry registry;
    int a = 0, b = 0, c = 0;
    registry.AddObject("a", &a, IMAG);
    registry.AddObject("b", &b, IMAG);
    registry.RemoveObject("A", nullptr, IMAG);
    EXPECT_EQ(registry.GetObject("a", IMAG), nullptr);
    registry.RemoveObject(nullptr, &b, 0); // by object, any type
    EXPECT_EQ(registry.GetObject("b", IMAG), nullptr);
    // Removing with neither name nor object, or with an unknown name, must change nothing.
    registry.RemoveObject(nullptr, nullptr, 0);
    registry.RemoveObject("none", nullptr, IMAG);
    registry.AddObject("c", &c, IMAG);
    // One object is registered but the count is 2: freed entries below the highest one used still
    // count. A loop up to GetCount therefore meets empty entries.
    EXPECT_EQ(registry.GetCount(), 2);
    EXPECT_EQ(registry.FindIndex("c", IMAG), 0);
    EXPECT_EQ(registry.FindObjectIndex(&c), 0);
    // Entry 0 went to c, so the next free one is b's old entry.
    EXPECT_EQ(registry.AllocEntry(), 1);
}

TEST(UObjectRegistry, FullTableIsFatal)
{
    EXPECT_FATAL(
        {
            UObjectRegistry registry;
            static int objects[OBJ_REGISTRY_MAX + 1];
            for (int i = 0; i <= OBJ_REGISTRY_MAX; ++i)
                registry.AddObject(std::to_string(i).c_str(), &objects[i], IMAG);
        },
        "i == -1");
}

TEST(UObjectRegistry, LookupsKeepARunningSessionAlive)
{
    UObjectRegistry registry;
    CountingSession session;
    g_pNetwork = &session;
    // Nothing is registered, so these lookups all miss; a miss has to keep the session going as
    // well.
    registry.GetObject("x", IMAG);
    EXPECT_EQ(session.m_nCalls, 0); // not started
    session.SetStarted();
    registry.GetObject("x", IMAG);
    registry.GetObject("y", IMAG);
    EXPECT_EQ(session.m_nCalls, 2);
    // The session is a local object, so the global must let go of it before the test returns.
    g_pNetwork = nullptr;
}

TEST_F(Shared, SamePointerTwiceKeepsOneCount)
{
    int deleted = 0;
    Resource* r = new Resource(&deleted);
    TPtr<Resource> handle;
    handle = r;
    // Had this second assignment added a count, the single Release below would leave one behind
    // and the resource undeleted.
    handle = r;
    ASSERT_NE(handle.GetIndex(), -1);
    EXPECT_EQ(m_ptrMgr.GetRefCount(handle.GetIndex()), 1);
    handle.Release();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(handle.Get(), nullptr);
    EXPECT_EQ(handle.GetIndex(), -1);
}

TEST_F(Shared, LastHandleDeletesAndUnregisters)
{
    int deleted = 0;
    Resource* r = new Resource(&deleted);
    m_registry.AddObject("Periscope", r, NODE);
    // Made with new so that the test can end this handle's life while the copy lives on.
    auto* first = new TPtr<Resource>();
    *first = r;
    TPtr<Resource> copy(*first);
    EXPECT_EQ(m_ptrMgr.GetRefCount(copy.GetIndex()), 2);
    delete first;
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(m_ptrMgr.GetRefCount(copy.GetIndex()), 1);
    // The registry entry holds no count of its own: it stays while a handle is left and goes with
    // the last one.
    EXPECT_EQ(m_registry.GetObject("periscope", NODE), r);
    copy.Release();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(m_registry.GetObject("periscope", NODE), nullptr);
}

TEST_F(Shared, HandleAssignmentMovesCounts)
{
    int deleted = 0;
    Resource* a = new Resource(&deleted);
    Resource* b = new Resource(&deleted);
    TPtr<Resource> ha, hb;
    ha = a;
    hb = b;
    hb = ha; // b loses its last count
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(hb.Get(), a);
    EXPECT_EQ(m_ptrMgr.GetRefCount(ha.GetIndex()), 2);
    hb = ha; // same slot: nothing changes
    EXPECT_EQ(m_ptrMgr.GetRefCount(ha.GetIndex()), 2);
    // A null pointer gives up the slot: the count of a falls from 2 to 1, and nothing is deleted
    // because ha still holds it.
    hb = static_cast<Resource*>(nullptr);
    EXPECT_EQ(hb.GetIndex(), -1);
    EXPECT_EQ(m_ptrMgr.GetRefCount(ha.GetIndex()), 1);
    ha.Release();
    EXPECT_EQ(deleted, 2);
}

TEST_F(Shared, TypesWithTheirOwnDestructionUseIt)
{
    int released = 0;
    {
        TPtr<Library> handle;
        // The handle's end of scope is the last release, which has to go through
        // TPtrTraits<Library> and so through Destroy.
        handle = new Library { &released };
    }
    EXPECT_EQ(released, 1);
}

TEST_F(Shared, FreedSlotIsReusedOnceTheTableIsFull)
{
    int deleted = 0;
    std::vector<TPtr<Resource>> handles(512);
    for (auto& h : handles)
        h = new Resource(&deleted);
    EXPECT_EQ(m_ptrMgr.GetCount(), 512);
    // Read before the release, which sets the handle's index back to -1.
    int freed = handles[100].GetIndex();
    handles[100].Release();
    TPtr<Resource> extra;
    extra = new Resource(&deleted);
    EXPECT_EQ(extra.GetIndex(), freed);
    EXPECT_EQ(m_ptrMgr.GetRefCount(freed), 1);
}

TEST_F(Shared, PointerTableOverflowIsFatal)
{
    EXPECT_FATAL(
        {
            static int objects[513];
            for (int& o : objects)
                m_ptrMgr.AddRef(&o);
        },
        "Pointer Mgr Error: Pointer table overflow!\n");
}

TEST(TPtrMgr, NewSlotsComeBeforeFreedOnes)
{
    TPtrMgr mgr(4);
    // Only the addresses are used, so the values may stay unset.
    int a, b, c;
    EXPECT_EQ(mgr.AddRef(nullptr), -1);
    EXPECT_EQ(mgr.AddRef(&a), 0);
    EXPECT_EQ(mgr.AddRef(&b), 1);
    // True means the last count is gone and the slot is empty.
    EXPECT_TRUE(mgr.ReleaseIndex(0));
    EXPECT_EQ(mgr.GetObject(0), nullptr);
    EXPECT_EQ(mgr.AddRef(&c), 2); // the high-water mark grows first
    EXPECT_EQ(mgr.AddRef(&b), 1);
    EXPECT_EQ(mgr.GetRefCount(1), 2);
    EXPECT_EQ(mgr.GetRefCount(3), -1); // never used
}

TEST(TPtrMgr, ALetGoObjectStartsAFreshCount)
{
    TPtrMgr mgr(3);
    int a, b, c;
    EXPECT_EQ(mgr.AddRef(&a), 0);
    EXPECT_EQ(mgr.AddRef(&b), 1);
    EXPECT_TRUE(mgr.ReleaseIndex(0));
    // The same address again (as a new object at a freed one's address) takes
    // the next new slot with one count, not its old slot.
    EXPECT_EQ(mgr.AddRef(&a), 2);
    EXPECT_EQ(mgr.GetRefCount(2), 1);
    EXPECT_EQ(mgr.GetObject(0), nullptr);
    // Once the table is full, freed slots are taken lowest first.
    EXPECT_TRUE(mgr.ReleaseIndex(1));
    EXPECT_EQ(mgr.AddRef(&c), 0);
    EXPECT_EQ(mgr.AddRef(&b), 1);
    // An object still held is found in its own slot and counted up, even when the table is full.
    EXPECT_EQ(mgr.AddRef(&c), 0);
    EXPECT_EQ(mgr.GetRefCount(0), 2);
    EXPECT_EQ(mgr.GetObject(1), &b);
}
