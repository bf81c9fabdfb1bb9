/*
 * Posts records to a world's event queue, dispatches them, and checks both what the handlers
 * receive and what the world does about each record. A recording handler takes the place of the
 * global top handler; its switches let it destroy a unit or post a further record in the middle of
 * a dispatch. The later tests register delayed units and groups, set the clock with SetNow and let
 * them enter: those without an interval enter themselves, those with one as copies. Two small AI
 * classes note which unit or group the copies were bound to.
 */
#include "support/ExpectFatal.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AIObject.h"
#include "ui/IHandler.h"
#include "world/SGeoPosition.h"
#include "world/SPlot.h"
#include "world/SUnitGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Records what reaches the top of the handler stack.
class RecordingHandler : public IHandler
{
public:
    // Each message leaves its id, but only event records fill the other three lists, which
    // therefore stay in step index by index. The casts of source rely on the world passing itself
    // as the sender. The record's fields are logged before a switch acts, because both actions
    // change the queue being dispatched.
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t) override
    {
        ids.push_back(id);
        if (id == (int32_t)EVENT_WORLD_EVENT) {
            const SWorldEvent* e = (const SWorldEvent*)param;
            kinds.push_back(e->m_nKind);
            objects.push_back(e->m_pObject);
            subjects.push_back(e->m_pSubject);
            if (destroyOnKind && e->m_nKind == destroyOnKind && e->m_pSubject) {
                // Cleared before the call, so that a message sent from within DestroyUnit cannot
                // start a second destruction.
                destroyOnKind = 0;
                ((SWorld*)source)->DestroyUnit(e->m_pSubject);
            }
            if (repost && e->m_nKind == 6) {
                // One record of kind 6 brings forth a single 26; a later 6 passes without a
                // repost.
                repost = false;
                SWorldEvent r;
                r.m_nKind = 26;
                ((SWorld*)source)->PostEvent(r);
            }
        }
    }
    std::vector<int32_t> ids;
    std::vector<uint32_t> kinds;
    std::vector<SObjectBase*> objects;
    std::vector<SUnit*> subjects;
    bool repost = false;
    // A station that takes a unit out of the world while it reads a record
    // about it.
    uint32_t destroyOnKind = 0;
};

// The values of 5 differ from the mass and radius of 1 expected later, so the test can tell what
// the world set from what the creator left.
SObjectBase* MakeShell(uint32_t)
{
    SObjectBase* o = new SObjectBase(5.0f, 5.0f);
    o->m_eType = OBJ_TYPE_SHELL;
    return o;
}

class SWorldEventTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        m_saved = g_pTopHandler;
        g_pTopHandler = &m_handler;
    }
    void TearDown() override
    {
        // The global must stop pointing at m_handler before the test object dies, and what the
        // world sends while it is torn down no longer reaches the recorder.
        g_pTopHandler = m_saved;
        WorldFixture::TearDown();
        // The side table is global as well, and one of the tests stores a commander in it.
        ResetSideInfo();
    }
    RecordingHandler m_handler;
    IHandler* m_saved = nullptr;
};

} // namespace

TEST_F(SWorldEventTest, ALeavingUnitTakesLaterRecordsAboutItAlong)
{
    SUnit* a = MakeTestUnit(UNIT_CAT_VEHICLE, 1);
    SUnit* b = MakeTestUnit(UNIT_CAT_VEHICLE, 2);
    m_world->AddUnit(a);
    m_world->AddUnit(b);
    // One variable is refilled for every post, which works because PostEvent queues a copy. Fields
    // that are not set again keep their last value.
    SWorldEvent e;
    e.m_nKind = WORLD_EVENT_UNIT_LEAVES;
    e.m_pSubject = a;
    m_world->PostEvent(e);
    e.m_nKind = WORLD_EVENT_AGROUND; // about a: removed
    m_world->PostEvent(e);
    e.m_nKind = WORLD_EVENT_UNIT_COLLISION; // b hit a: kept, the reference to a dropped
    e.m_pSubject = b;
    e.m_pOther = a;
    // The test never frees the payload; it goes with the posted record.
    e.m_pPayload = SWorldEvent::NewPayload(8);
    m_world->PostEvent(e);
    m_world->DispatchEvents();
    // 21 is the leaving record and 14 the collision. The aground record, kind 10, was dropped
    // before its turn came.
    EXPECT_EQ(m_handler.kinds, (std::vector<uint32_t> { 21, 14 }));
    // The handler destroys nothing in this test, so dispatching the leaving record is what takes
    // the unit out of the world.
    EXPECT_EQ(m_world->FindUnit(1), nullptr);
    EXPECT_EQ(m_world->GetUnitCount(), 1);
    EXPECT_EQ(m_world->GetFirstEvent(), nullptr);
}

TEST_F(SWorldEventTest, AUnitDestroyedByAHandlerLeavesTheRecordInHandIntact)
{
    SUnit* a = MakeTestUnit(UNIT_CAT_VEHICLE, 1);
    SUnit* b = MakeTestUnit(UNIT_CAT_VEHICLE, 2);
    m_world->AddUnit(a);
    m_world->AddUnit(b);
    // The handler will destroy a while dispatch still holds the aground record about it.
    m_handler.destroyOnKind = WORLD_EVENT_AGROUND;
    SWorldEvent e;
    e.m_nKind = WORLD_EVENT_AGROUND;
    e.m_pSubject = a;
    m_world->PostEvent(e);
    e.m_nKind = WORLD_EVENT_SUNK; // about a again: goes with it
    m_world->PostEvent(e);
    e.m_nKind = WORLD_EVENT_CRASH;
    e.m_pSubject = b;
    m_world->PostEvent(e);
    m_world->DispatchEvents();
    // Aground (10) came through for a and crash (12) for b. The sunk record between them vanished
    // while the handler ran, so a successor noted before the call would have been a removed
    // record.
    EXPECT_EQ(m_handler.kinds, (std::vector<uint32_t> { 10, 12 }));
    EXPECT_EQ(m_handler.subjects, (std::vector<SUnit*> { a, b }));
    EXPECT_EQ(m_world->GetUnitCount(), 1);
    EXPECT_EQ(m_world->GetFirstEvent(), nullptr);
    // The queue works on after the pass.
    m_world->PostEvent(e);
    m_world->DispatchEvents();
    // The record still holds the crash of b, which makes the third entry after 10 and 12.
    EXPECT_EQ(m_handler.kinds.size(), 3u);
}

TEST_F(SWorldEventTest, RecordsPostedDuringDispatchGoOutInTheSamePass)
{
    m_handler.repost = true;
    SWorldEvent e;
    e.m_nKind = WORLD_EVENT_UNIT_DESTROYED;
    m_world->SetNow(12.5);
    m_world->PostEvent(e);
    // The test leaves m_fTime alone, so the 12.5 is the world's clock at the moment of posting.
    EXPECT_FLOAT_EQ(m_world->GetFirstEvent()->m_fTime, 12.5f);
    m_world->DispatchEvents();
    // The 6 was the last record in the queue when the handler posted the 26, so the end of the
    // queue may be judged only after the handler returns.
    EXPECT_EQ(m_handler.kinds, (std::vector<uint32_t> { 6, 26 }));
    // A record posted after the queue emptied joins a fresh queue.
    m_world->PostEvent(e);
    EXPECT_NE(m_world->GetFirstEvent(), nullptr);
    m_world->DispatchEvents();
    // The switch is off by now, so the second 6 adds one entry to the two before it.
    EXPECT_EQ(m_handler.kinds.size(), 3u);
}

TEST_F(SWorldEventTest, AStarshellRecordPlacesOneSpawnedObjectAndKind28RemovesIt)
{
    // The world makes the shell through this static creator, which is taken out again at the end
    // of the test.
    SObjectBase::SetCreator(OBJ_TYPE_SHELL, MakeShell);
    SWorldEvent e;
    e.m_nKind = WORLD_EVENT_STARSHELL;
    SStarshellPayload* p = (SStarshellPayload*)SWorldEvent::NewPayload(sizeof(SStarshellPayload));
    p->nWord = 7;
    p->dLongitude = 0.001;
    p->dLatitude = 0.002;
    p->dHeight = 300;
    e.m_pPayload = p;
    m_world->PostEvent(e);
    m_world->DispatchEvents();
    ASSERT_EQ(m_handler.objects.size(), 1u);
    // The record was posted without an object; the world filled it in before the handler saw the
    // record.
    SObjectBase* shell = m_handler.objects[0];
    ASSERT_NE(shell, nullptr);
    EXPECT_TRUE(shell->IsSpawnedByEvent());
    EXPECT_EQ(shell->GetMass(), 1.0f);
    EXPECT_EQ(shell->GetRadius(), 1.0f);
    EXPECT_NEAR(shell->GetGeoPosition(false).GetLatitude(), 0.002, 1e-9);
    EXPECT_NEAR(shell->GetLocalPosition().y, 300.0f, 1e-4);
    EXPECT_EQ(m_world->FindObjectIndex(shell), 0);

    // This one lives on the stack, so an attempt to delete it would bring the test down.
    SObjectBase stranger;
    SWorldEvent gone;
    gone.m_nKind = WORLD_EVENT_STARSHELL_EXPIRED;
    gone.m_pObject = &stranger; // not in the table: nothing is deleted
    m_world->PostEvent(gone);
    gone.m_pObject = shell;
    m_world->PostEvent(gone);
    m_world->DispatchEvents();
    // The shell serves only as a key here, as the object itself is gone.
    EXPECT_EQ(m_world->FindObjectIndex(shell), -1);
    SObjectBase::SetCreator(OBJ_TYPE_SHELL, nullptr);
}

TEST_F(SWorldEventTest, ADelayedUnitWithATakenIdReplacesTheOldOne)
{
    SUnit* old = MakeTestUnit(UNIT_CAT_VEHICLE, 7, "old");
    m_world->AddUnit(old);
    SWorldEvent e;
    e.m_nKind = WORLD_EVENT_AGROUND;
    e.m_pSubject = old;
    m_world->PostEvent(e);
    SUnit* fresh = MakeTestUnit(UNIT_CAT_VEHICLE, 7, "new");
    fresh->SetDelayedEntryTime(30.0f);
    SUnit* ptr = fresh;
    // With an entry time set, registering puts the unit in the delayed queue, and the old unit
    // keeps the id until the entry.
    m_world->RegisterUnit(&ptr);
    EXPECT_EQ(m_world->FindDelayedUnit(7), fresh);
    m_world->SetNow(30.0);
    // No interval is set, so the unit itself enters and no copy is made.
    EXPECT_EQ(m_world->EnterDelayedUnit(fresh), fresh);
    EXPECT_EQ(m_world->FindUnit(7), fresh);
    // One unit, not two: the old one was taken out before the new one took its id, and old must
    // not be used from here on.
    EXPECT_EQ(m_world->GetUnitCount(), 1);
    EXPECT_EQ(m_world->FindDelayedUnit(7), nullptr);
    // The record about the replaced unit went with it.
    EXPECT_EQ(m_world->GetFirstEvent(), nullptr);
    // The arrival is a message of its own and not an event record, so it is looked for in ids
    // rather than in kinds.
    EXPECT_NE(std::find(m_handler.ids.begin(), m_handler.ids.end(), (int32_t)EVENT_UNIT_ADDED),
        m_handler.ids.end());
}

TEST_F(SWorldEventTest, ARepeatingUnitEntersAsCopiesThatOwnTheirBodies)
{
    SUnit* proto = MakeTestUnit(UNIT_CAT_VEHICLE, 9, "patrol");
    proto->SetDelayedEntryTime(10.0f);
    proto->SetDelayedEntryInterval(600.0f);
    m_world->InsertDelayedUnit(proto);
    m_world->SetNow(10.0);
    SUnit* first = m_world->EnterDelayedUnit(proto);
    // The interval makes the difference: the prototype stays in the queue and a clone goes out in
    // its place.
    EXPECT_NE(first, proto);
    EXPECT_NE(first->GetPhysicsObject(), proto->GetPhysicsObject());
    EXPECT_EQ(first->GetPhysicsObject()->GetUnit(), first);
    // The entry time moves on by one interval, 10 + 600 = 610.
    EXPECT_FLOAT_EQ(proto->GetDelayedEntryTime(), 610.0f);
    m_world->SetNow(610.0);
    SUnit* second = m_world->EnterDelayedUnit(proto);
    EXPECT_EQ(m_world->GetUnitCount(), 1);
    // The second copy carries the same id 9 and so replaces the first, whose pointer is no longer
    // valid.
    EXPECT_EQ(m_world->FindUnit(9), second);
    EXPECT_EQ(m_world->FindDelayedUnit(9), proto);
}

TEST_F(SWorldEventTest, DelayedGroupsEnterOnceOrWaitForTheirPredecessor)
{
    SUnitGroup* once = new SUnitGroup(1, "once", 1, 1, false);
    once->SetDelayedEntryTime(5.0f);
    SUnit* member = MakeTestUnit(UNIT_CAT_VEHICLE, 11);
    member->SetDelayedEntryTime(5.0f);
    once->AddUnit(member, false);
    m_world->RegisterGroup(once, nullptr);
    // The clock has not reached 5 yet, so nothing is due.
    EXPECT_EQ(m_world->GetNextDueGroup(nullptr), nullptr);
    m_world->SetNow(5.0);
    ASSERT_EQ(m_world->GetNextDueGroup(nullptr), once);
    EXPECT_EQ(m_world->EnterDelayedGroup(once), once);
    EXPECT_EQ(m_world->FindGroup(1), once);
    EXPECT_EQ(m_world->GetFirstDelayedGroup(), nullptr);
    // The member entered along with its group, without a call of its own.
    EXPECT_EQ(m_world->FindUnit(11), member);

    SUnitGroup* again = new SUnitGroup(1, "again", 1, 1, false);
    again->SetDelayedEntryTime(5.0f);
    m_world->RegisterGroup(again, nullptr);
    // The new group has the same number, 1, as the one already in the world. Entry is refused with
    // null, the old group is marked for removal, and the new one stays queued for another try.
    EXPECT_EQ(m_world->EnterDelayedGroup(again), nullptr);
    EXPECT_TRUE(once->GetFlags() & GROUP_FLAG_REMOVE);
    EXPECT_EQ(m_world->GetFirstDelayedGroup(), again);
}

namespace {

// A unit AI and a commander that make copies the way the AI classes do, and
// remember what they were bound to.
struct CopyingAI : AIObject
{
    explicit CopyingAI(SUnit* u)
        : unit(u)
    {
    }
    // The copy is bound to the unit passed in and not to the source's, which lets a test see for
    // whom it was made.
    AIObject* CopyForUnit(SUnit* u) override { return new CopyingAI(u); }
    SUnit* unit;
};

struct CopyingCommander : AIObject
{
    // The copy starts without a group, so a group found in it later was set by the world.
    AIObject* CopyCommander() override { return new CopyingCommander(); }
    void SetGroup(SUnitGroup* g) override { group = g; }
    // For this message param is the unit that received the copied AI, not the AI itself.
    void OnMessage(intptr_t, uint32_t id, intptr_t param) override
    {
        if (id == EVENT_UNIT_AI_CLONED)
            cloned.push_back((SUnit*)param);
    }
    SUnitGroup* group = nullptr;
    std::vector<SUnit*> cloned;
};

} // namespace

// A group that repeats every 600 s enters as a copy with copies of its
// members, each with a copy of its AI and the group with a copy of its
// commander; the queued group and its members stay behind as the source of
// later copies, and the next copy waits until the previous one has gone.
TEST_F(SWorldEventTest, ARepeatingGroupEntersAsCopiesOfItselfItsMembersAndTheirAIs)
{
    SUnitGroup* convoy = new SUnitGroup(2, "convoy", 4, 1, false);
    convoy->SetDelayedEntryTime(5.0f);
    convoy->SetDelayedEntryInterval(600.0f);
    convoy->SetCommander(new CopyingCommander());
    SUnit* ship = MakeTestUnit(UNIT_CAT_VEHICLE, 21, "ship");
    ship->SetDelayedEntryTime(5.0f);
    ship->SetDelayedEntryInterval(600.0f);
    convoy->AddUnit(ship, false);
    ship->SetAIObject(new CopyingAI(ship));
    // Set on the source so that the null expected of the copy below means something: the command
    // unit is not carried over.
    convoy->SetCommandUnit(ship);
    m_world->RegisterGroup(convoy, nullptr);

    m_world->SetNow(5.0);
    ASSERT_EQ(m_world->GetNextDueGroup(nullptr), convoy);
    SUnitGroup* first = m_world->EnterDelayedGroup(convoy);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, convoy);
    EXPECT_EQ(m_world->FindGroup(4), first);
    // The copy is in the world and waits for nothing, while the source moves on to 5 + 600 = 605.
    EXPECT_EQ(first->GetDelayedEntryTime(), 0.0f);
    EXPECT_FLOAT_EQ(convoy->GetDelayedEntryTime(), 605.0f);
    EXPECT_EQ(m_world->GetFirstDelayedGroup(), convoy);
    EXPECT_EQ(m_world->GetNextDueGroup(nullptr), nullptr);

    SUnit* copy = first->GetFirstMember();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, ship);
    EXPECT_EQ(copy->GetID(), 21);
    // The copy shares the id 21 with its source, but only the copy is in the world's table; the
    // source stays in the queued group.
    EXPECT_EQ(m_world->FindUnit(21), copy);
    EXPECT_EQ(convoy->GetFirstMember(), ship);
    ASSERT_NE(copy->GetAIObject(), nullptr);
    EXPECT_NE(copy->GetAIObject(), ship->GetAIObject());
    EXPECT_EQ(((CopyingAI*)copy->GetAIObject())->unit, copy);
    ASSERT_NE(first->GetCommander(), nullptr);
    EXPECT_NE(first->GetCommander(), convoy->GetCommander());
    EXPECT_EQ(((CopyingCommander*)first->GetCommander())->group, first);
    EXPECT_EQ(first->GetCommandUnit(), nullptr);

    // Due again while the first copy is still out: it is marked for removal
    // and the next copy waits.
    m_world->SetNow(605.0);
    EXPECT_EQ(m_world->EnterDelayedGroup(convoy), nullptr);
    EXPECT_TRUE(first->GetFlags() & GROUP_FLAG_REMOVE);
    EXPECT_EQ(m_world->FindGroup(4), first);
    // The test removes the marked group itself, which clears the way for the next copy; first and
    // its member are not used again.
    m_world->DeleteGroup(first);
    SUnitGroup* second = m_world->EnterDelayedGroup(convoy);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(m_world->FindGroup(4), second);
    EXPECT_EQ(m_world->GetUnitCount(), 1);
    EXPECT_EQ(m_world->FindUnit(21), second->GetFirstMember());
    // The refused try at 605 did not use up an interval: 605 + 600 = 1205.
    EXPECT_FLOAT_EQ(convoy->GetDelayedEntryTime(), 1205.0f);
}

// The copy of a member must take its AI from a source member that has one,
// and the world tells every side commander of each unit AI it copies.
TEST_F(SWorldEventTest, CopiedAIsAreAnnouncedAndAMemberWithoutAIIsFatal)
{
    CopyingCommander* side = new CopyingCommander();
    g_aSideInfo[1].pCommander = side;
    SUnit* ship = MakeTestUnit(UNIT_CAT_VEHICLE, 3);
    SUnit* copy = MakeTestUnit(UNIT_CAT_VEHICLE, 3);
    CopyingAI source(ship);
    AIObject* made = m_world->CloneUnitAI(copy, &source);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(((CopyingAI*)made)->unit, copy);
    EXPECT_EQ(side->cloned, std::vector<SUnit*> { copy });
    // Without a unit or without a source there is no copy and no announcement, so the commander's
    // list stays at one entry.
    EXPECT_EQ(m_world->CloneUnitAI(nullptr, &source), nullptr);
    EXPECT_EQ(m_world->CloneUnitAI(copy, nullptr), nullptr);
    EXPECT_EQ(side->cloned.size(), 1u);
    // The AI was handed back to the caller, which deletes it.
    delete made;
    delete ship;
    delete copy;

    SUnitGroup* convoy = new SUnitGroup(2, "convoy", 4, 1, false);
    convoy->SetDelayedEntryTime(5.0f);
    convoy->SetDelayedEntryInterval(600.0f);
    // This member never gets an AI, and the interval makes the group enter as copies, so the world
    // looks for a source AI that is not there.
    SUnit* blind = MakeTestUnit(UNIT_CAT_VEHICLE, 22);
    blind->SetDelayedEntryTime(5.0f);
    blind->SetDelayedEntryInterval(600.0f);
    convoy->AddUnit(blind, false);
    m_world->RegisterGroup(convoy, nullptr);
    m_world->SetNow(5.0);
    EXPECT_FATAL(m_world->EnterDelayedGroup(convoy), "!pOrgAI");
}

// The engine's factory makes the plot and the registered system classes;
// anything else ends the program.
TEST_F(SWorldEventTest, TheEngineFactoryMakesPlotsAndRefusesOtherTypes)
{
    // Type 54 is the plot. Neither it nor its copy needs a unit, and both belong to the test,
    // which deletes them.
    SSystem* plot = m_world->CreateSystem(54, nullptr, 0);
    ASSERT_NE(dynamic_cast<SPlot*>(plot), nullptr);
    SSystem* copy = m_world->CloneSystem(plot, nullptr);
    EXPECT_NE(dynamic_cast<SPlot*>(copy), nullptr);
    delete copy;
    delete plot;
    // The fixture registers no system types, so each of these numbers yields a null system and
    // runs into the check.
    for (uint32_t type : { 6u, 31u, 55u, 12u })
        EXPECT_FATAL(m_world->CreateSystem(type, nullptr, 0), "pSystem == 0");
}

// A group under a delayed parent enters with it, on the parent's time; a
// group with a time of its own under a delayed parent cannot be.
TEST_F(SWorldEventTest, AChildOfADelayedGroupEntersWithIt)
{
    SUnitGroup* parent = new SUnitGroup(2, "parent", 6, 1, false);
    parent->SetDelayedEntryTime(50.0f);
    parent->SetDelayedEntryInterval(300.0f);
    m_world->RegisterGroup(parent, nullptr);
    SUnitGroup* child = new SUnitGroup(2, "child", 0x106, 1, false);
    m_world->RegisterGroup(child, parent);
    EXPECT_EQ(parent->GetFirstChild(), child);
    // The child was given no times of its own and takes over both from its parent.
    EXPECT_EQ(child->GetDelayedEntryTime(), 50.0f);
    EXPECT_EQ(child->GetDelayedEntryInterval(), 300.0f);
    EXPECT_EQ(m_world->GetFirstDelayedGroup(), parent);
    // The parent is the only entry in the delayed list; the child hangs below it and is still
    // found by its number.
    EXPECT_EQ(parent->GetDelayedLink(), nullptr);
    EXPECT_EQ(m_world->FindDelayedGroup(0x106), child);

    SUnitGroup* late = new SUnitGroup(2, "late", 0x206, 1, false);
    // A time of its own, 80 against the parent's 50, would have the child enter apart from its
    // parent, which the check rules out.
    late->SetDelayedEntryTime(80.0f);
    EXPECT_FATAL(m_world->RegisterGroup(late, parent),
        "bDelayedEntry && pParent && pParent->GetDelayedEntryTime() > 0.0f");
    // The registration did not go through, so the group still belongs to the test.
    delete late;
}
