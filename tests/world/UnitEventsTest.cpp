#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AIObject.h"
#include "engine/PNetwork.h"
#include "systems/SCommunication.h"
#include "systems/SProjectile.h"
#include "systems/SWeapon.h"
#include "systems/SWeaponDirector.h"
#include "ui/IHandler.h"
#include "world/SContact.h"
#include "world/SContactReport.h"
#include "world/SEnviroMgr.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnitGroup.h"
#include "world/SWorldEvent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A round that engages anything, with its surface and air reach.
class EngagingShell : public SProjectile
{
public:
    EngagingShell(float surface, float air)
        : SProjectile(3, 1)
    {
        m_aRange[0] = surface;
        m_aRange[1] = air;
    }
    bool CanEngage(uint32_t) override { return true; }
};

class RecordingAI : public AIObject
{
public:
    void OnMessage(intptr_t, uint32_t id, intptr_t data) override
    {
        ids.push_back(id);
        datas.push_back(data);
    }
    std::vector<uint32_t> ids;
    std::vector<intptr_t> datas;
};

// An AI that lets the news of new contacts go by, and says so; it keeps
// what reaches it all the same.
class DeafAI : public RecordingAI
{
public:
    bool HeedsNewContacts() const override { return false; }
};

// On the news of a new contact it puts an AI that hears it on another unit.
class CrewingAI : public RecordingAI
{
public:
    void OnMessage(intptr_t sender, uint32_t id, intptr_t data) override
    {
        RecordingAI::OnMessage(sender, id, data);
        if (id == EVENT_CONTACT_NEW && other && !crewed) {
            crewed = new RecordingAI();
            delete other->GetAIObject();
            other->SetAIObject(crewed);
        }
    }
    SUnit* other = nullptr;
    RecordingAI* crewed = nullptr;
};

class RecordingHandler : public IHandler
{
public:
    void DoMessage(intptr_t, int32_t id, intptr_t param, intptr_t) override
    {
        ids.push_back(id);
        params.push_back(param);
    }
    std::vector<int32_t> ids;
    std::vector<intptr_t> params;
};

// A session that takes the events it is handed and delivers nothing.
class QuietSession : public PNetwork
{
public:
    bool HandleEvent(void*, SUnit*, int32_t eventId, intptr_t) override
    {
        events.push_back(eventId);
        return true;
    }
    std::vector<int32_t> events;
};

class UnitEventsTest : public kvtest::WorldFixture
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
        g_pTopHandler = m_saved;
        g_pNetwork = nullptr;
        WorldFixture::TearDown();
    }
    SUnit* Unit(uint32_t category, int32_t id, int32_t side = 1)
    {
        SUnit* u = MakeTestUnit(category, id, "unit", side);
        m_world->AddUnit(u);
        return u;
    }
    std::vector<uint32_t> Events() const
    {
        std::vector<uint32_t> kinds;
        for (SWorldEvent* e = m_world->GetFirstEvent(); e; e = e->m_pNext)
            kinds.push_back(e->m_nKind);
        return kinds;
    }
    RecordingHandler m_handler;
    IHandler* m_saved = nullptr;
};

} // namespace

// Depth charges a unit reports about itself raise nothing there; another
// unit's raise the depth-charge event, never the splash. A splash over water
// sits on the waves, over land it keeps its height.
TEST_F(UnitEventsTest, DetonationsBySenderAmmunitionAndGround)
{
    SEnviroMgr enviro;
    g_pEnviroMgr = &enviro;
    SUnit* ship = Unit(UNIT_CAT_SHIP, 1);
    SUnit* other = Unit(UNIT_CAT_SHIP, 2);
    struct Case
    {
        SUnit* sender;
        int32_t ammo;
        float ground;
        std::vector<uint32_t> events;
        double height;
    };
    const Case cases[] = {
        { ship, 9, -100.0f, {}, 0.0 },
        { other, 10, -100.0f, { WORLD_EVENT_DC_DETONATION }, -30.0 },
        { other, 3, -100.0f, { WORLD_EVENT_DETONATION }, 0.0 },
        { ship, 3, 40.0f, { WORLD_EVENT_DETONATION }, -30.0 },
    };
    for (const Case& k : cases) {
        for (float& e : SEnviroMgr::s_aElevations)
            e = k.ground;
        while (SWorldEvent* e = m_world->GetFirstEvent()) {
            m_world->m_pEventHead = e->m_pNext;
            if (SWorldEvent::PayloadOwned(e->m_nKind))
                SWorldEvent::FreePayload(e->m_pPayload);
            delete e;
        }
        m_world->m_pEventTail = nullptr;
        SDetonationRecord r;
        r.nAmmoType = k.ammo;
        r.dHeight = -30.0;
        ship->HandleEvent(k.sender, EVENT_DETONATION, (intptr_t)&r);
        EXPECT_EQ(Events(), k.events) << k.ammo << " " << k.ground;
        if (!k.events.empty()) {
            const SDetonationRecord* copy = (const SDetonationRecord*)m_world->GetFirstEvent()->m_pPayload;
            RVector3 local;
            SGeoPosition(0.0, 0.0, 0.0).GetLocal(local);
            const double expected
                = k.height == 0.0 ? enviro.GetWaveHeightAt(local.x, local.z, nullptr, false) : k.height;
            EXPECT_NEAR(copy->dHeight, expected, 1e-3) << k.ammo << " " << k.ground;
        }
    }
    g_pEnviroMgr = nullptr;
    SEnviroMgr::ResetTerrainTables();

    // A hit on a base that does not exist only raises the hit event.
    SHitRecord hit;
    hit.nBaseId = 77;
    ship->HandleEvent(other, EVENT_HIT, (intptr_t)&hit);
    EXPECT_EQ(Events().back(), (uint32_t)WORLD_EVENT_BASE_HIT);
}

// The radio reaches the addressee's commander through the first switched-on
// radio, which is stamped; a remote addressee gets nothing.
TEST_F(UnitEventsTest, RadioMessagesNeedARadioAndALocalAddressee)
{
    SUnit* sender = Unit(UNIT_CAT_SHIP, 1);
    SUnit* to = Unit(UNIT_CAT_SHIP, 2);
    RecordingAI* ai = new RecordingAI();
    RecordingAI* cmdr = new RecordingAI();
    ai->m_pCmdr = cmdr;
    to->SetAIObject(ai);
    m_world->SetNow(500.0);

    SCommunication* radio = new SCommunication(sender);
    radio->ClearFlags(SYSTEM_FLAG_ON);
    sender->AddSystem(radio);
    sender->SendRadioMessage(sender, 4242, 7, to);
    // A new radio last sent a thousand seconds before it was made.
    EXPECT_EQ(radio->m_fLastSendTime, 500.0f - 1000.0f);
    EXPECT_TRUE(cmdr->ids.empty());
    EXPECT_FALSE(sender->HasTransmittedRecently());

    radio->SetFlags(SYSTEM_FLAG_ON);
    sender->SendRadioMessage(sender, 4242, 7, to);
    EXPECT_EQ(radio->m_fLastSendTime, 500.0f);
    EXPECT_EQ(cmdr->ids, std::vector<uint32_t>({ 4242 }));
    EXPECT_TRUE(sender->HasTransmittedRecently());
    m_world->SetNow(560.0);
    EXPECT_FALSE(sender->HasTransmittedRecently());

    to->SetControlFlags(UNIT_CTRL_REMOTE);
    sender->SendRadioMessage(sender, 4242, 7, to);
    EXPECT_EQ(cmdr->ids.size(), 1u);
    EXPECT_EQ(radio->m_fLastSendTime, 560.0f);
    delete cmdr;
}

// A radio contact report goes into the receiver's plot as a radio report of
// the sender, 30 s fresher than its arrival.
TEST_F(UnitEventsTest, ARadioContactReportEntersThePlot)
{
    SUnit* receiver = Unit(UNIT_CAT_SHIP, 1);
    SUnit* reporter = Unit(UNIT_CAT_SHIP, 2);
    SUnit* enemy = Unit(UNIT_CAT_SUBMARINE, 3, 2);
    receiver->AddSystem(new SPlot(receiver));
    receiver->SetControlFlags(UNIT_CTRL_OWN_PLOT);
    SCommunication* radio = new SCommunication(receiver);
    receiver->AddSystem(radio);
    m_world->SetNow(1000.0);
    SRadioContactReport record;
    record.uFlags = 0x3000;
    record.fStrength = 0.8f;
    record.fRangeError = 400.0f;
    record.fBearingError = 0.05f;
    record.dLongitude = 0.01;
    record.pUnit = enemy;
    receiver->HandleEvent(reporter, EVENT_CONTACT_REPORT, (intptr_t)&record);
    SContact* c = receiver->m_pPlot->FindContactForUnit(enemy);
    ASSERT_NE(c, nullptr);
    SContactReport* r = c->FindReport(2, COMM_TYPE_RADIO);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->m_fLastDetection, 1030.0f);
    EXPECT_EQ(r->m_fStrength, 0.8f);
    EXPECT_EQ(r->m_fRangeError, 400.0f);
    EXPECT_EQ(r->m_fHeightError, 0.0f);
    EXPECT_EQ(r->m_nObserverId, 2);
    EXPECT_EQ(radio->m_fLastSendTime, 1000.0f);
}

TEST_F(UnitEventsTest, AKillerThatLeavesIsRememberedByNameAndAlignment)
{
    SUnit* victim = Unit(UNIT_CAT_SHIP, 1);
    SUnit* killer = Unit(UNIT_CAT_SUBMARINE, 2, 2);
    std::strcpy(killer->m_szName, "U-99");
    victim->SetKiller(killer);
    m_world->DestroyUnit(killer);
    EXPECT_EQ(victim->m_pKiller, nullptr);
    EXPECT_STREQ(victim->m_sKillerName.GetString(), "U-99");
    EXPECT_EQ(victim->m_nKillerAlignment, 2);
}

// Records that go to the peers name units by id and weapons by system
// number; what a peer sends back becomes the same record here, and bytes
// that are short, too many or name nothing are refused.
TEST_F(UnitEventsTest, RecordsTravelWithIdsAndSystemNumbers)
{
    SUnit* ship = Unit(UNIT_CAT_SHIP, 4);
    SUnit* source = Unit(UNIT_CAT_SUBMARINE, 9, 2);
    SWeapon* gun = new SWeapon(31, ship);
    ship->AddSystem(gun);
    uint8_t buffer[128];
    SUnitEventRecord in;

    SDamageReport hit;
    hit.pSource = source;
    hit.nAmmoType = 6;
    hit.vPosition = RVector3(1.0f, -2.0f, 30.0f);
    hit.fDamage = 120.5f;
    hit.uDamage = 121;
    hit.uPenetration = 2;
    hit.nAmmoKey = (6 << 16) + 1;
    int n = SUnit::PackEventRecord(EVENT_PROJECTILE_HIT, (intptr_t)&hit, buffer, sizeof(buffer));
    ASSERT_EQ(n, 32);
    // The source's id is on the wire, not its address.
    EXPECT_EQ(buffer[3], 9);
    const SDamageReport* back
        = (const SDamageReport*)ship->UnpackEventRecord(EVENT_PROJECTILE_HIT, buffer, n, &in);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->pSource, source);
    EXPECT_EQ(back->vPosition.z, 30.0f);
    EXPECT_EQ(back->fDamage, 120.5f);
    EXPECT_EQ(back->uPenetration, 2);
    EXPECT_EQ(back->nAmmoKey, (6 << 16) + 1);
    EXPECT_EQ(ship->UnpackEventRecord(EVENT_PROJECTILE_HIT, buffer, n - 1, &in), 0);
    EXPECT_EQ(ship->UnpackEventRecord(EVENT_PROJECTILE_HIT, buffer, n + 1, &in), 0);
    EXPECT_EQ(SUnit::PackEventRecord(EVENT_PROJECTILE_HIT, (intptr_t)&hit, buffer, 31), -1);

    SLaunchRecord launch;
    launch.pWeapon = gun;
    launch.uTube = 3;
    launch.nAmmoType = 3;
    launch.dLatitude = 47.5;
    n = SUnit::PackEventRecord(EVENT_WEAPON_LAUNCHED, (intptr_t)&launch, buffer, sizeof(buffer));
    ASSERT_GT(n, 0);
    EXPECT_EQ(buffer[1], gun->GetNumber());
    const SLaunchRecord* l
        = (const SLaunchRecord*)ship->UnpackEventRecord(EVENT_WEAPON_LAUNCHED, buffer, n, &in);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->pWeapon, gun);
    EXPECT_EQ(l->uTube, 3);
    EXPECT_EQ(l->dLatitude, 47.5);
    // The same launch names no weapon of another unit.
    EXPECT_EQ(source->UnpackEventRecord(EVENT_WEAPON_LAUNCHED, buffer, n, &in), 0);

    SRadioContactReport report;
    report.pUnit = source;
    report.fStrength = 0.5f;
    n = SUnit::PackEventRecord(EVENT_CONTACT_REPORT, (intptr_t)&report, buffer, sizeof(buffer));
    ASSERT_GT(n, 0);
    const SRadioContactReport* c
        = (const SRadioContactReport*)ship->UnpackEventRecord(EVENT_CONTACT_REPORT, buffer, n, &in);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->pUnit, source);
    // A reported unit that has left the world: nothing to report; a blow
    // from a unit that has left is a blow from nobody.
    uint8_t blow[64];
    const int blowSize = SUnit::PackEventRecord(EVENT_PROJECTILE_HIT, (intptr_t)&hit, blow, sizeof(blow));
    m_world->DestroyUnit(source);
    EXPECT_EQ(ship->UnpackEventRecord(EVENT_CONTACT_REPORT, buffer, n, &in), 0);
    back = (const SDamageReport*)ship->UnpackEventRecord(EVENT_PROJECTILE_HIT, blow, blowSize, &in);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->pSource, nullptr);
}

// A launch asks for compression 8 when running faster; a gun fired here
// raises no weapon event, a torpedo does; in a session a torpedo launch goes
// to the session.
TEST_F(UnitEventsTest, WeaponLaunchesAreReported)
{
    SUnit* ship = Unit(UNIT_CAT_SHIP, 1);
    SWeapon* gun = new SWeapon(31, ship);
    SWeapon* tubes = new SWeapon(32, ship);
    tubes->m_aGunStateCells.resize(2);
    tubes->m_aGunStateCells[1].m_uAmmoId = (6u << 16) + 2;
    ship->AddSystem(gun);
    ship->AddSystem(tubes);
    m_world->m_nCurCompression = 16;
    ship->ReportWeaponLaunch(gun, 0);
    EXPECT_EQ(m_handler.ids, std::vector<int32_t>({ (int32_t)EVENT_SET_COMPRESSION_ONE }));
    EXPECT_EQ(m_handler.params[0], 8);
    EXPECT_TRUE(Events().empty());
    m_world->m_nCurCompression = 1;
    SProjectile torpedo(6, 2);
    tubes->Launch(&torpedo);
    ship->ReportWeaponLaunch(tubes, 1);
    ASSERT_EQ(Events(), std::vector<uint32_t>({ WORLD_EVENT_WEAPON_FIRED }));
    const SLaunchRecord* r = (const SLaunchRecord*)m_world->GetFirstEvent()->m_pPayload;
    EXPECT_EQ(r->pWeapon, tubes);
    EXPECT_EQ(r->uTube, 1);
    EXPECT_EQ(r->nAmmoType, 6);
    EXPECT_EQ(r->nAmmoKey, (6 << 16) + 2);

    QuietSession session;
    session.SetStarted();
    g_pNetwork = &session;
    ship->ReportWeaponLaunch(tubes, 1);
    EXPECT_EQ(session.events, std::vector<int32_t>({ (int32_t)EVENT_WEAPON_LAUNCHED }));
    tubes->m_aInFlight.clear();
}

// Directors serve the weapons of their kind: a gun director guns, a torpedo
// director tubes, an attack director throwers and racks, a generic director
// anything; the first director of a number serves.
TEST_F(UnitEventsTest, WeaponsJoinTheDirectorOfTheirNumberAndKind)
{
    SUnit* ship = Unit(UNIT_CAT_SHIP, 1);
    SWeaponDirector* guns = new SWeaponDirector(43, ship, 1);
    SWeaponDirector* torpedoes = new SWeaponDirector(42, ship, 2);
    SWeaponDirector* generic = new SWeaponDirector(40, ship, 3);
    SWeaponDirector* second = new SWeaponDirector(40, ship, 1);
    for (SWeaponDirector* d : { guns, torpedoes, generic, second })
        ship->AddSystem(d);
    struct Case
    {
        uint32_t weaponType;
        int32_t number;
        SWeaponDirector* served;
    };
    const Case cases[] = { { 31, 1, guns }, { 32, 2, torpedoes }, { 31, 2, nullptr }, { 33, 1, nullptr },
        { 35, 3, generic }, { 34, 9, nullptr } };
    for (const Case& k : cases) {
        SWeapon* w = new SWeapon(k.weaponType, ship);
        w->m_nDirectorNumber = k.number;
        ship->AddSystem(w);
        ship->AttachWeaponToDirector(w);
        EXPECT_EQ(w->GetDirector(), k.served) << k.weaponType << " " << k.number;
        EXPECT_EQ((w->GetFlags() & WEAPON_FLAG_DIRECTED) != 0, k.served != nullptr);
    }
    EXPECT_EQ(ship->FindDirector(1), guns);
    EXPECT_EQ(ship->FindDirector(7), nullptr);
}

TEST_F(UnitEventsTest, AReadyWeaponHasALoadedGunThatIsNotBusy)
{
    SUnit* ship = Unit(UNIT_CAT_SHIP, 1);
    const uint32_t key = (3u << 16) + 1;
    SWeapon* a = new SWeapon(31, ship);
    SWeapon* b = new SWeapon(31, ship);
    a->m_aGunStateCells.resize(2);
    b->m_aGunStateCells.resize(3);
    // a: gun 0 empty, gun 1 firing; b: gun 0 other ammunition, gun 1 aiming, gun 2 ready.
    a->m_aGunStateCells[0] = { 0, 1.0f, nullptr, 0, key };
    a->m_aGunStateCells[1] = { 4, 1.0f, nullptr, 0x10, key };
    b->m_aGunStateCells[0] = { 4, 1.0f, nullptr, 0, key + 1 };
    b->m_aGunStateCells[1] = { 4, 1.0f, nullptr, 0x8, key };
    b->m_aGunStateCells[2] = { 4, 1.0f, nullptr, 0, key };
    // The reach of a mount is that of the rounds in its guns.
    EngagingShell near(9000.0f, 2000.0f);
    EngagingShell far(14000.0f, 3000.0f);
    a->m_aGunStateCells[1].m_pLoaded = &near;
    b->m_aGunStateCells[2].m_pLoaded = &far;
    ship->AddSystem(a);
    ship->AddSystem(b);
    SWeapon* w = nullptr;
    int index = -1;
    ASSERT_TRUE(ship->FindReadyWeapon(key, &w, &index));
    EXPECT_EQ(w, b);
    EXPECT_EQ(index, 2);
    b->m_aGunStateCells[2].m_uState = 0x4;
    EXPECT_FALSE(ship->FindReadyWeapon(key, &w, &index));
    SUnit* target = Unit(UNIT_CAT_SHIP, 2);
    SUnit* plane = Unit(UNIT_CAT_AIRCRAFT, 3);
    target->m_uType = 0x405000;
    plane->m_uType = 0xC03000;
    EXPECT_EQ(ship->GetMaxWeaponRange(target), 14000.0f);
    EXPECT_EQ(ship->GetMaxWeaponRange(plane), 3000.0f);
    EXPECT_EQ(ship->GetMaxWeaponRange(nullptr), 0.0f);
}

// A submarine keeps its own picture while submerged below periscope depth
// and shares it otherwise; switching carries the contacts over and tells the
// stations and the AI which plot is now in use.
TEST_F(UnitEventsTest, ASubmarineSwitchesBetweenItsOwnAndTheSharedPlot)
{
    SUnitGroup* pack = new SUnitGroup(5, "pack", 1, 1, true);
    m_world->AddGroup(pack);
    SPlot* shared = pack->GetPlot();
    ASSERT_NE(shared, nullptr);
    SUnit* boat = Unit(UNIT_CAT_SUBMARINE, 1);
    SUnit* target = Unit(UNIT_CAT_SHIP, 2, 2);
    SWorld::AssignUnitToGroup(boat, pack, 1, true);
    boat->AddSystem(new SPlot(boat));
    RecordingAI* ai = new RecordingAI();
    boat->SetAIObject(ai);
    shared->AddContact(target);
    ASSERT_EQ(boat->GetPlot(), shared);

    boat->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, -60.0f, 0.0f));
    boat->UpdatePlotSharing();
    EXPECT_EQ(boat->GetPlot(), boat->m_pPlot);
    EXPECT_NE(boat->m_pPlot->FindContactForUnit(target), nullptr);
    ASSERT_EQ(ai->ids, std::vector<uint32_t>({ EVENT_UNIT_PLOT_SWITCHED }));
    EXPECT_EQ(ai->datas[0], (intptr_t)boat->m_pPlot);
    EXPECT_EQ(m_handler.ids.back(), (int32_t)EVENT_UNIT_PLOT_SWITCHED);

    // At periscope depth with the periscope up it shares again; asking for
    // the state it has changes nothing.
    boat->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, -12.0f, 0.0f));
    boat->UpdatePlotSharing();
    EXPECT_EQ(boat->GetPlot(), shared);
    boat->UpdatePlotSharing();
    EXPECT_EQ(ai->ids.size(), 2u);
}

// The news of a new contact told to a side reaches, in the side's order,
// only the units whose AI heeds it, as they are when it is told: an AI put
// on a unit or taken off, even by a unit hearing the news, counts at once.
// Every other message reaches every AI of the side.
TEST_F(UnitEventsTest, NewsOfANewContactReachesTheAIsThatHeedIt)
{
    SUnit* first = Unit(UNIT_CAT_SHIP, 1);
    SUnit* deaf = Unit(UNIT_CAT_SHIP, 2);
    SUnit* crewless = Unit(UNIT_CAT_SHIP, 3);
    SUnit* last = Unit(UNIT_CAT_SHIP, 4);
    SUnit* enemy = Unit(UNIT_CAT_SHIP, 5, 2);
    CrewingAI* a = new CrewingAI();
    DeafAI* b = new DeafAI();
    RecordingAI* d = new RecordingAI();
    RecordingAI* e = new RecordingAI();
    first->SetAIObject(a);
    deaf->SetAIObject(b);
    last->SetAIObject(d);
    enemy->SetAIObject(e);
    const std::vector<uint32_t> none;

    m_world->SendEventToAlignment(1, nullptr, EVENT_CONTACT_NEW, 11);
    EXPECT_EQ(a->datas, std::vector<intptr_t>({ 11 }));
    EXPECT_EQ(b->ids, none);
    EXPECT_EQ(d->datas, std::vector<intptr_t>({ 11 }));
    EXPECT_EQ(e->ids, none) << "the other side hears nothing";
    m_world->SendEventToAlignment(1, nullptr, EVENT_CONTACT_LOST, 12);
    EXPECT_EQ(b->ids, std::vector<uint32_t>({ EVENT_CONTACT_LOST }));

    // The first unit crews the one without AI on the next news, which then
    // reaches it in the same telling; the deaf AI is replaced by one that
    // hears.
    a->other = crewless;
    m_world->SendEventToAlignment(1, nullptr, EVENT_CONTACT_NEW, 13);
    ASSERT_NE(a->crewed, nullptr);
    EXPECT_EQ(a->crewed->datas, std::vector<intptr_t>({ 13 }));
    EXPECT_EQ(d->datas, std::vector<intptr_t>({ 11, 12, 13 }));
    RecordingAI* hearing = new RecordingAI();
    delete deaf->GetAIObject();
    deaf->SetAIObject(hearing);
    m_world->SendEventToAlignment(1, nullptr, EVENT_CONTACT_NEW, 14);
    EXPECT_EQ(hearing->datas, std::vector<intptr_t>({ 14 }));
    EXPECT_EQ(a->crewed->datas, std::vector<intptr_t>({ 13, 14 }));

    // A unit leaving the side is heard from no more; told to every AI, the
    // news reaches the deaf as well.
    m_world->RemoveUnit(last);
    m_world->SendEventToAlignment(1, nullptr, EVENT_CONTACT_NEW, 15);
    EXPECT_EQ(d->datas, std::vector<intptr_t>({ 11, 12, 13, 14 }));
    delete last;
    DeafAI* deaf2 = new DeafAI();
    delete deaf->GetAIObject();
    deaf->SetAIObject(deaf2);
    m_world->SetDeafAIPassedOver(false);
    m_world->SendEventToAlignment(1, nullptr, EVENT_CONTACT_NEW, 16);
    EXPECT_EQ(deaf2->datas, std::vector<intptr_t>({ 16 }));
    EXPECT_EQ(a->datas, std::vector<intptr_t>({ 11, 12, 13, 14, 15, 16 }));
}
