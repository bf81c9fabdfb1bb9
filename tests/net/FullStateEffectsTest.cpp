// ctest-labels: net
// The fires, the quiet running and the smoke screen of a boat travel to the
// other machines with its full state, and what comes back is checked.
#include "net/CNetSession.h"
#include "net/NetTestSupport.h"
#include "scene/RShipObject.h"
#include "support/ShipModelFixture.h"
#include "systems/SCompartment.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A submarine with the same id in two worlds: simulated by the host, a copy
// on the member; each world's copy has its own ship model.
class FullStateEffects : public kvtest::ShipModelFixture
{
protected:
    void SetUp() override
    {
        PClock::SetStepped(true);
        m_hostShip = Ship(UNIT_CAT_SUBMARINE, nullptr, 7);
        m_hostUnit = m_units.back();
        // The member's world gets its copy through the fixture's builder.
        TestWorld* hostWorld = m_world;
        m_memberWorld.reset(new TestWorld());
        m_world = m_memberWorld.get();
        m_memberShip = Ship(UNIT_CAT_SUBMARINE, nullptr, 7);
        m_memberUnit = m_units.back();
        m_memberUnit->SetControlFlags(UNIT_CTRL_REMOTE);
        m_world = hostWorld;

        m_host.SetWorld(m_world);
        m_member.SetWorld(m_memberWorld.get());
        ASSERT_TRUE(m_host.Start(g_aSimApplicationId, "KelvaneII"));
        ASSERT_TRUE(m_member.Start(g_aSimApplicationId, "KelvaneII"));
        const uint16_t port = FreeUdpPort();
        ASSERT_TRUE(m_host.Host("Kretschmer", "", port));
        ASSERT_TRUE(m_member.Join("Prien", "", "127.0.0.1", port));
        ASSERT_TRUE(WaitFor([&] {
            CNetPlayerContext* c = m_member.GetPlayerContext(m_host.GetLocalPlayerId());
            if (c != nullptr)
                c->Release();
            return c != nullptr;
        }));
        m_host.OnUnitAdded(m_hostUnit);
        m_member.OnUnitAdded(m_memberUnit);
    }
    void TearDown() override
    {
        m_member.Stop();
        m_host.Stop();
        PClock::SetStepped(false);
    }

    // Sends the host boat's full state and lets the member apply it.
    void SendAndApply()
    {
        m_host.SendFullState(m_hostUnit);
        for (int i = 0; i < 30; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            m_member.PumpQueue();
        }
    }

    static int Burning(const RShipObject* ship)
    {
        int mask = 0;
        for (int k = 0; k < SHIP_SECTIONS; ++k)
            mask |= ship->m_apFire[k] != nullptr ? 1 << k : 0;
        return mask;
    }

    // The member's world is deleted before the fixture's (its units' models
    // hold effects of the shared scene).
    std::unique_ptr<TestWorld> m_memberWorld;
    RShipObject* m_hostShip = nullptr;
    RShipObject* m_memberShip = nullptr;
    SUnit* m_hostUnit = nullptr;
    SUnit* m_memberUnit = nullptr;
    CNetSession m_host;
    CNetSession m_member;
};

TEST_F(FullStateEffects, FiresQuietRunningAndTheSmokeScreenReachTheCopyAndOnlyChangesAreSent)
{
    ASSERT_NE(m_hostShip->StartFire(0), -1);
    ASSERT_NE(m_hostShip->StartFire(2), -1);
    m_hostShip->StartSmokeScreen();
    m_hostUnit->SetQuietRunning(true);
    SendAndApply();
    EXPECT_EQ(Burning(m_memberShip), 0b101);
    EXPECT_NE(m_memberShip->m_pSmokeScreen, nullptr);
    EXPECT_TRUE(m_memberUnit->m_bQuietRunning);

    // The fire in the bow is out and the boat runs loud again; the smoke
    // screen burns out by itself on the copy too.
    const bool burning[SHIP_SECTIONS] = { false, false, true };
    m_hostShip->SetFires(burning);
    m_hostUnit->SetQuietRunning(false);
    SendAndApply();
    EXPECT_EQ(Burning(m_memberShip), 0b100);
    EXPECT_FALSE(m_memberUnit->m_bQuietRunning);
    EXPECT_NE(m_memberShip->m_pSmokeScreen, nullptr);

    // Nothing changed since: a copy put out by hand stays out, so nothing
    // of these kinds was sent.
    m_memberShip->SetFires(burning);
    const bool none[SHIP_SECTIONS] = { false, false, false };
    m_memberShip->SetFires(none);
    m_memberUnit->SetQuietRunning(true);
    SendAndApply();
    EXPECT_EQ(Burning(m_memberShip), 0);
    EXPECT_TRUE(m_memberUnit->m_bQuietRunning);
}

// A wreck's fires travel with the news of its end: the copy burns where the
// wreck burned.
TEST_F(FullStateEffects, ADestroyedBoatsFiresBurnOnTheOtherMachine)
{
    for (SUnit* unit : { m_hostUnit, m_memberUnit })
        unit->AddSystem(new SCompartment(unit));
    ASSERT_NE(m_hostShip->StartFire(1), -1);
    ASSERT_NE(m_hostShip->StartFire(2), -1);
    ASSERT_TRUE(m_host.HandleEvent(m_hostUnit, m_hostUnit, NETMSG_DESTROYED, 0));
    EXPECT_TRUE(WaitFor([&] {
        m_member.PumpQueue();
        return Burning(m_memberShip) == 0b110;
    })) << Burning(m_memberShip);
    EXPECT_EQ(m_memberUnit->m_fIntegrity, 0.0f);
}

TEST_F(FullStateEffects, EffectFlagsOtherThanZeroOrOneAreRefusedWithALogLine)
{
    const DPNID host = m_host.GetLocalPlayerId();
    const struct
    {
        uint32_t kind;
        std::vector<uint8_t> bytes;
    } cases[] = { { 6, { 1, 2, 0 } }, { 7, { 3 } }, { 9, { 0xFF } }, { 6, { 1, 1 } } };
    for (const auto& c : cases) {
        FieldStream m;
        m.WriteU32(NETMSG_FULL_STATE);
        m.WriteU32(7);
        m.WriteU32(c.kind);
        for (uint8_t b : c.bytes)
            m.WriteU8(b);
        FieldStream in(m.Data(), m.Size());
        EXPECT_FALSE(m_member.DispatchGameMessage(in, host)) << c.kind;
        EXPECT_NE(m_member.GetLastRefusal().find("1003026"), std::string::npos) << c.kind;
        EXPECT_EQ(Burning(m_memberShip), 0) << c.kind;
        EXPECT_EQ(m_memberShip->m_pSmokeScreen, nullptr) << c.kind;
        EXPECT_FALSE(m_memberUnit->m_bQuietRunning) << c.kind;
    }
}

} // namespace
