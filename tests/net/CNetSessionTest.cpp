// ctest-labels: net
#include "net/SessionPair.h"

#include "systems/SObjectShip.h"

#include <cmath>
#include <limits>

namespace {

// The messages of one id (and kind, for the state messages) among those drained.
std::vector<std::vector<uint8_t>> OfKind(
    const std::vector<std::vector<uint8_t>>& all, uint32_t id, int kind = -1)
{
    std::vector<std::vector<uint8_t>> out;
    // The id is at byte 0 and the kind at byte 8, after the unit number. The sizes are tested
    // before the reads so that a short message is skipped rather than read past its end; a
    // negative kind accepts every kind.
    for (const auto& m : all)
        if (m.size() >= 4 && U32At(m, 0) == id
            && (kind < 0 || (m.size() >= 12 && U32At(m, 8) == uint32_t(kind))))
            out.push_back(m);
    return out;
}

} // namespace

TEST(CNetSession, StartAndHostRefuseMissingValuesWithoutStartingAnything)
{
    const uint8_t zero[16] = {};
    CNetSession session;
    EXPECT_FALSE(session.Start(zero, "KelvaneII"));
    EXPECT_FALSE(session.Start(g_aSimApplicationId, ""));
    // A refused Start must leave the peer stopped, so that a later Start with good values can
    // succeed, as it does below.
    EXPECT_FALSE(session.GetPeer().IsRunning());
    EXPECT_FALSE(session.IsActive());
    ASSERT_TRUE(session.Start(g_aSimApplicationId, "KelvaneII"));
    EXPECT_FALSE(session.Host("", "", 4000));
    // The refused Host must not have opened the message mask or chosen a side; -1 means no side
    // yet.
    EXPECT_EQ(session.GetPeer().GetMessageMask(), 0u);
    EXPECT_EQ(session.m_nLocalSide, -1);
}

TEST_F(SessionPair, ChatToEveryoneHasItsWireBytesAndReachesTheSendersOwnLogOnce)
{
    m_member.SendChat("hi", true, 0);
    const auto got = Drain(m_host, 1);
    ASSERT_EQ(got.size(), 1u);
    // The id 1007000 is 0x000F5D98 and goes out low byte first, then four bytes of side 0 for
    // everyone, then "hi" with its null: 4 + 4 + 3 = 11 bytes.
    const std::vector<uint8_t> expected
        = { 0x98, 0x5D, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68, 0x69, 0x00 };
    EXPECT_EQ(got[0], expected);
    // Settling first gives a possible second copy time to arrive; the second PopLogLine would then
    // find it.
    Settle(m_member);
    char line[256];
    ASSERT_TRUE(m_member.PopLogLine(line));
    EXPECT_STREQ(line, "hi");
    EXPECT_FALSE(m_member.PopLogLine(line));
}

TEST_F(SessionPair, AChatLineToASideReachesThatSideOnlyWhileItsBoatIsSurfaced)
{
    SUnit* own = nullptr;
    // AddBoth puts the unit into both worlds. It returns the host's copy and hands out the
    // member's through the last argument; the true makes the member its driver.
    AddBoth(UNIT_CAT_SUBMARINE, 5, "U-47", true, &own);
    own->SetHumanControlled(true);
    // The host commands a boat of side 2, so it may speak to side 2 (a
    // line to side 3 is refused at once, and shown to nobody).
    std::map<std::string, CMultiUnit> units;
    units["U-99"].m_dpnidOwner = m_hostId;
    units["U-99"].m_nPlayerSide = 2;
    // The member judges a line by the side of the sender's boat in its own setup, so the setup has
    // to reach the member, not the host.
    m_member.SetGameSetup(CMultiSettings(), {}, units);
    m_host.SetLocalSide(2);
    m_member.SetLocalSide(2);
    // With the boat at the surface side 2 is heard and side 3 is not. At 40 metres down side 2
    // falls silent too, while a line to everyone (side 0) still gets through.
    const struct
    {
        uint32_t side;
        float height;
        bool shown;
    } cases[] = { { 2, 0.0f, true }, { 3, 0.0f, false }, { 2, -40.0f, false }, { 0, -40.0f, true } };
    for (const auto& c : cases) {
        own->GetPhysicsObject()->SetGeoPosition(SGeoPosition(-10.0, 46.0, c.height));
        own->GetPhysicsObject()->UpdateLocal();
        FieldStream m;
        m.WriteU32(NETMSG_CHAT);
        m.WriteU32(c.side);
        m.WriteText("Geleitzug in Sicht");
        FieldStream in(m.Data(), m.Size());
        m_member.DispatchGameMessage(in, m_hostId);
        char line[256];
        EXPECT_EQ(m_member.PopLogLine(line), c.shown) << c.side << " " << c.height;
    }
}

TEST_F(SessionPair, PayloadsTooShortForAnIdAreIgnored)
{
    // These are the first three bytes of the chat id; the fourth is lacking, so no id can be read.
    const uint8_t three[3] = { 0x98, 0x5D, 0x0F };
    ASSERT_EQ(m_host.GetPeer().SendTo(three, 3, DPNSEND_GUARANTEED | DPNSEND_NOLOOPBACK, 0, 0, 1), S_OK);
    Settle(m_member);
    char line[256];
    EXPECT_FALSE(m_member.PopLogLine(line));
    FieldStream in(three, 3);
    EXPECT_FALSE(m_member.DispatchGameMessage(in, m_hostId));
    // Too short for an id means ignored without a word: the dispatch returns false but records no
    // refusal, unlike the bad messages tested further down.
    EXPECT_EQ(m_member.GetLastRefusal(), "");
}

TEST_F(SessionPair, AMapNoteOfFortyCharactersReachesTheChartWithThirty)
{
    std::map<std::string, CMultiUnit> units;
    // Both the sender's boat and the member are on side 1.
    units["U-99"].m_dpnidOwner = m_hostId;
    units["U-99"].m_nPlayerSide = 1;
    m_member.SetGameSetup(CMultiSettings(), {}, units);
    m_member.SetLocalSide(1);
    FieldStream m;
    m.WriteU32(NETMSG_MAP_NOTE);
    m.WriteF64(46.5);
    m.WriteF64(-12.25);
    m.WriteU32(1);
    // Of these 40 characters the first 27 end with the blank after "090,", so a cut at 30 leaves
    // "eig" of "eight".
    m.WriteText("Convoy HX 79 steering 090, eight knots..");
    FieldStream in(m.Data(), m.Size());
    ASSERT_TRUE(m_member.DispatchGameMessage(in, m_hostId));
    ASSERT_EQ(m_member.m_Deliveries.size(), 1u);
    EXPECT_EQ(m_member.m_Deliveries[0].id, int32_t(NETMSG_MAP_NOTE));
    EXPECT_EQ(m_member.m_Deliveries[0].note, "Convoy HX 79 steering 090, eig");
}

TEST(CMultiSettings, TheDefaultSettingsMessageIsTwentyThreeBytesAndReadsBack)
{
    FieldStream m;
    m.WriteU16(1); // the lobby's settings message
    WriteSettings(m, CMultiSettings());
    // Two bytes of message id leave 21 for the settings themselves.
    EXPECT_EQ(m.Size(), 23u);

    // The values are set to something other than the defaults, so a field that is lost on the way
    // shows up as a difference.
    CMultiSettings chosen;
    chosen.m_abRealism[5] = 1;
    chosen.m_sScenario = "WolfPack";
    chosen.m_nWeather = 3;
    chosen.m_sWeatherName = "Storm";
    chosen.m_nTimeOfDay = 930;
    FieldStream out;
    WriteSettings(out, chosen);
    FieldStream in(out.Data(), out.Size());
    CMultiSettings back;
    ASSERT_TRUE(ReadSettings(in, &back));
    EXPECT_EQ(back.m_sScenario, "WolfPack");
    EXPECT_EQ(back.m_sWeatherName, "Storm");
    EXPECT_EQ(back.m_nTimeOfDay, 930);
    EXPECT_EQ(back.m_abRealism[5], 1);
    // One byte short must fail the whole read rather than give settings with a missing end.
    FieldStream shortened(out.Data(), out.Size() - 1);
    EXPECT_FALSE(ReadSettings(shortened, &back));
}

TEST_F(SessionPair, BadMessagesAreRefusedWholeWithALogLine)
{
    SUnit* ship = nullptr;
    AddBoth(UNIT_CAT_SHIP, 7, "Empire Brigade", false, &ship);
    // Kept to prove at the end that none of the refused messages moved the ship.
    const double before = ship->GetPhysicsObject()->GetGeoPosition(false).GetLatitude();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Builds a position state: id, unit, kind 0, then longitude, latitude and height as doubles.
    // The longitude comes first, so swapped arguments would still make a well-formed message.
    auto position = [](uint32_t unit, double lon, double lat) {
        FieldStream m;
        m.WriteU32(NETMSG_UNIT_STATE);
        m.WriteU32(unit);
        m.WriteU32(0);
        m.WriteF64(lon);
        m.WriteF64(lat);
        m.WriteF64(0.0);
        return m;
    };
    // The world time is a double of eight bytes; only four follow the id here.
    FieldStream shortTime;
    shortTime.WriteU32(NETMSG_WORLD_TIME);
    shortTime.WriteU32(0);
    FieldStream time;
    time.WriteU32(NETMSG_WORLD_TIME);
    time.WriteF64(100.0);
    FieldStream depth;
    depth.WriteU32(NETMSG_LAYER_DEPTH);
    depth.WriteF32(5000.0f);
    FieldStream compression;
    compression.WriteU32(NETMSG_COMPRESSION_SET);
    compression.WriteU32(3);
    FieldStream compartments;
    compartments.WriteU32(NETMSG_FULL_STATE);
    compartments.WriteU32(7);
    compartments.WriteU32(1);
    compartments.WriteF32(1.0f); // the ship has two compartments
    // Each message has one thing wrong with it, and sender 77 is neither the host nor the ship's
    // driver. The first case also checks the front of the log line with message and player; the
    // others match only the reason.
    const struct
    {
        const char* what;
        FieldStream message;
        DPNID sender;
        const char* line;
    } cases[] = {
        { "short", shortTime, m_hostId, "message 1004019 from player 1 refused: short" },
        { "NaN", position(7, -10.0, nan), m_hostId, "refused: not finite or out of range" },
        { "latitude beyond the pole", position(7, -10.0, 91.0), m_hostId,
            "refused: not finite or out of range" },
        { "unknown unit", position(99, -10.0, 47.0), m_hostId, "refused: unknown unit" },
        { "foreign sender of state", position(7, -10.0, 47.0), 77, "refused: not the unit's driver" },
        { "foreign sender of the clock", time, 77, "refused: not from the host" },
        { "layer too deep", depth, m_hostId, "refused: depth out of range" },
        { "compression off the table", compression, m_hostId, "refused: compression out of range" },
        { "compartment count", compartments, m_hostId, "refused: compartment count differs" },
    };
    for (const auto& c : cases) {
        // The stream is built anew from the bytes, so reading starts at the first one.
        FieldStream in(c.message.Data(), c.message.Size());
        EXPECT_FALSE(m_member.DispatchGameMessage(in, c.sender)) << c.what;
        EXPECT_NE(m_member.GetLastRefusal().find(c.line), std::string::npos)
            << c.what << ": " << m_member.GetLastRefusal();
    }
    // Refused whole means that nothing was applied before the fault was found: position, layer
    // depth and clock are as they were.
    EXPECT_EQ(ship->GetPhysicsObject()->GetGeoPosition(false).GetLatitude(), before);
    EXPECT_EQ(m_memberWorld->m_fThermalLayerDepth, 50.0f);
    EXPECT_EQ(m_member.GetClockDrift(), 0.0);
}

TEST_F(SessionPair, TheFirstPassSendsPositionVelocityAndOrientation)
{
    SUnit* ship = AddBoth(UNIT_CAT_SHIP, 7, "Empire Brigade");
    ship->GetPhysicsObject()->SetLastUpdate(m_hostWorld->GetTime());
    m_host.Update();
    const auto got = DrainHostBatch();
    // Kind 0 is the position, 1 the velocity and 2 the orientation.
    const auto position = OfKind(got, NETMSG_UNIT_STATE, 0);
    ASSERT_EQ(position.size(), 1u);
    EXPECT_EQ(OfKind(got, NETMSG_UNIT_STATE, 1).size(), 1u);
    EXPECT_EQ(OfKind(got, NETMSG_UNIT_STATE, 2).size(), 1u);
    EXPECT_EQ(OfKind(got, NETMSG_LAYER_DEPTH).size(), 1u);
    // Three four-byte numbers (id, unit, kind) and three doubles: 12 + 24 = 36 bytes.
    ASSERT_EQ(position[0].size(), 36u);
    EXPECT_EQ(U32At(position[0], 4), 7u);
    EXPECT_DOUBLE_EQ(F64At(position[0], 12), -10.0); // longitude first
    EXPECT_DOUBLE_EQ(F64At(position[0], 20), 46.0);
}

TEST_F(SessionPair, HeadingChangesGoOutAtOnceOrWithTheFourSecondRefresh)
{
    SUnit* ship = AddBoth(UNIT_CAT_SHIP, 7, "Empire Brigade");
    SObject* body = ship->GetPhysicsObject();
    // Moves the clock on, turns the ship, runs one update and returns how many orientation
    // messages it sent.
    auto pass = [&](double seconds, float heading) {
        PClock::Step(seconds);
        body->SetOrientation(RVector3(0.0f, heading, 0.0f));
        body->SetLastUpdate(m_hostWorld->GetTime());
        m_host.Update();
        return OfKind(DrainHostBatch(), NETMSG_UNIT_STATE, 2).size();
    };
    // Sets the starting point: heading 1.0 goes out here, and the later passes are measured
    // against what was last sent.
    pass(0.1, 1.0f);
    EXPECT_EQ(pass(0.5, 1.02f), 1u); // 0.02 rad: at once
    // The difference counts from the last heading sent, 1.02, not from the first.
    EXPECT_EQ(pass(0.5, 1.03f), 0u); // 0.01 rad: waits
    EXPECT_EQ(pass(1.0, 1.03f), 0u);
    // 0.5 + 1.0 + 3.0 = 4.5 seconds have passed since 1.02 was sent, against 1.5 in the pass
    // before. The heading has not changed in between, so only the refresh can send it.
    EXPECT_EQ(pass(3.0, 1.03f), 1u); // the refresh, four seconds after the last
}

TEST_F(SessionPair, SmallTurnRateChangesKeepTheFractionLastSent)
{
    SUnit* ship = AddBoth(UNIT_CAT_SHIP, 7, "Empire Brigade");
    SObject* body = ship->GetPhysicsObject();
    // Turn rates as fractions of the ship's greatest yaw rate, with 32767 for the whole of it. A
    // change of 400 keeps the old 1000 on the wire, while changes of 600 and 2000 are sent as they
    // are.
    const struct
    {
        int from;
        int to;
        int sent;
    } cases[] = { { 1000, 1400, 1000 }, { 1000, 1600, 1600 }, { 1000, -1000, -1000 } };
    float heading = 0.0f;
    for (const auto& c : cases) {
        // Each case takes two passes, since the result depends on the fraction sent before. The
        // third case starts from the 1600 of the second; going back to 1000 is a change of 600 and
        // so is really sent.
        for (int fraction : { c.from, c.to }) {
            PClock::Step(0.5);
            // Without a fresh turn the orientation message might wait for its refresh, and there
            // would be nothing to read the fraction from.
            heading += 0.1f; // a turn large enough to be sent at once
            body->SetOrientation(RVector3(0.0f, heading, 0.0f));
            body->SetAngularVelocity(RVector3(0.0f, fraction / 32767.0f * ship->m_fMaxYawRate, 0.0f));
            body->SetLastUpdate(m_hostWorld->GetTime());
            m_host.Update();
            const auto sent = OfKind(DrainHostBatch(), NETMSG_UNIT_STATE, 2);
            ASSERT_FALSE(sent.empty());
            const auto& m = sent.back();
            // The fraction is at byte 24, low byte first. The cast restores the sign: -1000
            // travels as 18 FC, which reads as 64536 before it.
            const auto s = static_cast<int16_t>(m[24] | (m[25] << 8));
            if (fraction == c.to) {
                EXPECT_EQ(s, c.sent) << c.from << " -> " << c.to;
            }
        }
    }
}

TEST_F(SessionPair, ASurfacedRemoteBoatKeepsItsOwnHeightWithinTwoMetres)
{
    SUnit* remote = nullptr;
    AddBoth(UNIT_CAT_SUBMARINE, 9, "U-99", false, &remote);
    SObject* body = remote->GetPhysicsObject();
    // The boat lies at height 0. A received -1.5 is within two metres and leaves it there; -2.5 is
    // further off and is taken over.
    const struct
    {
        double received;
        double expected;
    } cases[] = { { -1.5, 0.0 }, { -2.5, -2.5 } };
    for (const auto& c : cases) {
        // The boat goes back to the surface before each case, as both the height and the flag
        // decide what happens.
        body->SetGeoPosition(SGeoPosition(-10.0, 46.0, 0.0));
        body->SetFlags(OBJ_FLAG_SURFACED);
        FieldStream m;
        m.WriteU32(NETMSG_UNIT_STATE);
        m.WriteU32(9);
        m.WriteU32(0);
        m.WriteF64(-10.001);
        m.WriteF64(46.001);
        m.WriteF64(c.received);
        FieldStream in(m.Data(), m.Size());
        ASSERT_TRUE(m_member.DispatchGameMessage(in, m_hostId)) << m_member.GetLastRefusal();
        EXPECT_NEAR(body->GetGeoPosition(false).GetHeight(), c.expected, 1e-6) << c.received;
        // Only the height is held back; the rest of the position is taken from the message in both
        // cases.
        EXPECT_NEAR(body->GetGeoPosition(false).GetLatitude(), 46.001, 1e-9);
    }
}

TEST_F(SessionPair, TheHostHoldsAHigherCompressionUntilEveryoneAskedAndAppliesALowerOneAtOnce)
{
    SUnit* memberBoat = nullptr;
    std::map<DPNID, std::string> players = { { m_hostId, "Kretschmer" }, { m_memberId, "Prien" } };
    std::map<std::string, CMultiUnit> units;
    // Each player owns a boat, so the host has two players whose requests it must wait for.
    units["U-99"].m_dpnidOwner = m_hostId;
    units["U-47"].m_dpnidOwner = m_memberId;
    m_host.SetGameSetup(CMultiSettings(), players, units);
    m_member.SetGameSetup(CMultiSettings(), players, units);
    SUnit* hostBoat = AddBoth(UNIT_CAT_SUBMARINE, 9, "U-99");
    AddBoth(UNIT_CAT_SUBMARINE, 5, "U-47", true, &memberBoat);
    // The starting point for "higher": the 8 and the 16 asked for below both exceed 1.
    m_hostWorld->SetTimeCompression(1);

    m_host.HandleEvent(hostBoat, hostBoat, NETMSG_COMPRESSION_REQUEST, 8);
    EXPECT_TRUE(m_host.m_Deliveries.empty()); // held: the other player has not asked

    m_member.HandleEvent(memberBoat, memberBoat, NETMSG_COMPRESSION_REQUEST, 16);
    // The member's request crosses the network and takes effect only when the host pumps its
    // queue.
    ASSERT_TRUE(WaitFor([&] {
        m_host.PumpQueue();
        return !m_host.m_Deliveries.empty();
    }));
    ASSERT_EQ(m_host.m_Deliveries.size(), 1u);
    EXPECT_EQ(m_host.m_Deliveries[0].id, int32_t(NETMSG_COMPRESSION_REQUEST));
    // The host asked for 8 and the member for 16; 16 is both the later and the larger of the two.
    EXPECT_EQ(m_host.m_Deliveries[0].param, 16);

    // The sim sets 16 and announces it; the requests start over.
    m_hostWorld->SetTimeCompression(16);
    m_host.HandleEvent(hostBoat, hostBoat, NETMSG_COMPRESSION_SET, 16);
    // -1 means no request is outstanding. If the old 16 stayed, the next higher request would
    // count the member as having asked already.
    EXPECT_EQ(m_host.GetRequestedCompression(memberBoat), -1);
    m_host.HandleEvent(hostBoat, hostBoat, NETMSG_COMPRESSION_REQUEST, 4);
    // 4 is below the running 16, so it is delivered at once though the member has not asked again.
    ASSERT_EQ(m_host.m_Deliveries.size(), 3u);
    EXPECT_EQ(m_host.m_Deliveries[2].param, 4);
    ASSERT_TRUE(WaitFor([&] {
        m_member.PumpQueue();
        return !m_member.m_Deliveries.empty();
    }));
    // The member gets the announced setting over the network, not a request.
    EXPECT_EQ(m_member.m_Deliveries[0].id, int32_t(NETMSG_COMPRESSION_SET));
    EXPECT_EQ(m_member.m_Deliveries[0].param, 16);
}

// The survivor of a lost player never stays paused: a request that waited
// only for the player who left takes effect when that player goes, on the
// host; a member whose host is gone for good decides alone.
TEST_F(SessionPair, ARequestWaitingForAPlayerWhoLeftTakesEffect)
{
    SUnit* memberBoat = nullptr;
    std::map<DPNID, std::string> players = { { m_hostId, "Kretschmer" }, { m_memberId, "Prien" } };
    std::map<std::string, CMultiUnit> units;
    units["U-99"].m_dpnidOwner = m_hostId;
    units["U-47"].m_dpnidOwner = m_memberId;
    m_host.SetGameSetup(CMultiSettings(), players, units);
    m_member.SetGameSetup(CMultiSettings(), players, units);
    SUnit* hostBoat = AddBoth(UNIT_CAT_SUBMARINE, 9, "U-99");
    AddBoth(UNIT_CAT_SUBMARINE, 5, "U-47", true, &memberBoat);
    // 0 is the pause, so going on at 1 counts as a higher compression and has to wait for the
    // other player.
    m_hostWorld->SetTimeCompression(0);
    m_host.HandleEvent(hostBoat, hostBoat, NETMSG_COMPRESSION_REQUEST, 1); // Continue
    EXPECT_TRUE(m_host.m_Deliveries.empty());
    // The member goes without ever asking, so its departure alone must release the request.
    m_member.Stop();
    ASSERT_TRUE(WaitFor([&] {
        m_host.PumpQueue();
        return !m_host.m_Deliveries.empty();
    }));
    EXPECT_EQ(m_host.m_Deliveries[0].id, int32_t(NETMSG_COMPRESSION_REQUEST));
    EXPECT_EQ(m_host.m_Deliveries[0].param, 1);
}

TEST_F(SessionPair, APlayerWhoLeavesHasItsBoatFloodedAndSunkByTheHost)
{
    std::map<DPNID, std::string> players = { { m_hostId, "Kretschmer" }, { m_memberId, "Prien" } };
    std::map<std::string, CMultiUnit> units;
    units["U-47"].m_dpnidOwner = m_memberId;
    m_host.SetGameSetup(CMultiSettings(), players, units);
    // The host's copy, which the member drives until it leaves.
    SUnit* boat = AddBoth(UNIT_CAT_SUBMARINE, 5, "U-47", true);
    ASSERT_TRUE(boat->IsRemote());
    m_member.Stop();
    char line[256] = {};
    // The departure comes in through the queue, so the log line appears only once PumpQueue has
    // dealt with it; the checks below rely on that.
    ASSERT_TRUE(WaitFor([&] {
        m_host.PumpQueue();
        return m_host.PopLogLine(line);
    }));
    EXPECT_STREQ(line, "Prien has left the game.");
    // The host takes the boat over, so it is no longer remote; the leak checked below is what
    // floods it.
    EXPECT_FALSE(boat->IsRemote());
    EXPECT_EQ(m_host.GetPlayers().count(m_memberId), 0u);
    EXPECT_GT(static_cast<SCompartment*>(boat->GetFirstCompartment())->GetLeak(), 0.0f);
    // The only boat owner in this setup is gone, so no compression request has anyone left to wait
    // for.
    EXPECT_TRUE(m_host.AllPlayersRequested());
}

TEST_F(SessionPair, AConvoyAndTwoBoatsAgreeAfterASimulatedMinute)
{
    // One unit seen from both machines: local is the copy that the loop steers, remote the one
    // that must follow by messages alone.
    struct Mover
    {
        SUnit* local;
        SUnit* remote;
        double speed;
        float course;
        float turn;
    };
    std::map<DPNID, std::string> players = { { m_hostId, "Kretschmer" }, { m_memberId, "Prien" } };
    std::map<std::string, CMultiUnit> units;
    units["U-99"].m_dpnidOwner = m_hostId;
    units["U-47"].m_dpnidOwner = m_memberId;
    m_host.SetGameSetup(CMultiSettings(), players, units);
    m_member.SetGameSetup(CMultiSettings(), players, units);
    std::vector<Mover> movers;
    for (int i = 0; i < 8; ++i) {
        Mover m {};
        m.local = AddBoth(UNIT_CAT_SHIP, 20 + i, ("Ship " + std::to_string(i)).c_str(), false, &m.remote);
        // Speeds run from 4.0 to 5.4 metres a second, so the ships draw apart; only ship 3 turns.
        m.speed = 4.0 + 0.2 * i;
        m.course = 1.5f;
        m.turn = i == 3 ? 0.01f : 0.0f;
        movers.push_back(m);
    }
    for (int i = 0; i < 2; ++i) {
        Mover m {};
        m.local = AddBoth(UNIT_CAT_SUBMARINE, 40 + i, i == 0 ? "U-99" : "U-47", i == 1, &m.remote);
        // AddBoth returns the host's copy, but U-47 is driven by the member. Without the swap the
        // loop would steer the copy that is meant to follow.
        if (i == 1)
            std::swap(m.local, m.remote);
        m.speed = 3.0;
        m.course = 0.5f;
        m.turn = 0.005f;
        movers.push_back(m);
    }
    const double dt = 0.1;
    // 600 steps of 0.1 seconds make the simulated minute.
    for (int step = 1; step <= 600; ++step) {
        const double t = step * dt;
        // Both worlds get the same time before anything moves, so differences in position do not
        // come from the clocks.
        m_hostWorld->SetNow(t);
        m_memberWorld->SetNow(t);
        PClock::Step(dt);
        for (Mover& m : movers) {
            SObject* body = m.local->GetPhysicsObject();
            // Over the minute ship 3 turns by 0.01 * 60 = 0.6 radians and each boat by 0.3.
            m.course += m.turn * static_cast<float>(dt);
            SGeoPosition next = body->GetGeoPosition(false);
            next.Offset(m.course, m.speed * dt);
            body->SetGeoPosition(next);
            body->SetOrientation(RVector3(0.0f, m.course, 0.0f));
            // Course 0 points along z, so x takes the sine and z the cosine. The velocity has to
            // match the distance covered by Offset above, or a copy carried on by velocity would
            // drift off between states.
            body->SetVelocity(
                RVector3(std::sin(m.course), 0.0f, std::cos(m.course)) * static_cast<float>(m.speed));
            body->SetLastUpdate(t);
        }
        // Both sides update before either reads its queue, so each sends its own movers in every
        // step.
        m_host.Update();
        m_member.Update();
        m_host.PumpQueue();
        m_member.PumpQueue();
    }
    // A metre, a degree of heading and two km/h of speed apart at most.
    constexpr double c_dApart = 1.0;
    // One degree is 0.01745 radians, and two km/h are 2 / 3.6 = 0.5556 metres a second.
    constexpr double c_dHeading = 0.017;
    constexpr double c_dSpeed = 0.5556;
    // Headings are subtracted without wrapping round. That works because the courses stay between
    // 0.5 and about 2.1 radians; movers that pass a full turn would need the difference reduced
    // first.
    auto agrees = [&](const Mover& m) {
        SObject* a = m.local->GetPhysicsObject();
        SObject* b = m.remote->GetPhysicsObject();
        const RVector3 dv = a->GetVelocity(false) - b->GetVelocity(false);
        return a->GetGeoPosition(false).GetDistance(b->GetGeoPosition(false)) < c_dApart
            && std::fabs(a->GetOrientation(false).y - b->GetOrientation(false).y) <= c_dHeading
            && std::fabs(dv.x) <= c_dSpeed && std::fabs(dv.z) <= c_dSpeed;
    };
    // The minute runs faster than the link carries it: most of the states
    // are still on their way when the loop ends, and on a busy machine they
    // take their time. Each side reads what arrives until the last states
    // are in (or the wait gives up and the checks below say what is off).
    WaitFor([&] {
        // Both queues are pumped on every try, since each side drives some of the units that the
        // other follows.
        m_host.PumpQueue();
        m_member.PumpQueue();
        for (const Mover& m : movers)
            if (!agrees(m))
                return false;
        return true;
    });
    Settle(m_host);
    Settle(m_member);
    // The limits are checked once more, one by one, so that a failure names the unit and the
    // quantity.
    for (const Mover& m : movers) {
        SObject* a = m.local->GetPhysicsObject();
        SObject* b = m.remote->GetPhysicsObject();
        const double distance = a->GetGeoPosition(false).GetDistance(b->GetGeoPosition(false));
        EXPECT_LT(distance, c_dApart) << m.local->GetName();
        EXPECT_NEAR(a->GetOrientation(false).y, b->GetOrientation(false).y, c_dHeading) << m.local->GetName();
        const RVector3 dv = a->GetVelocity(false) - b->GetVelocity(false);
        EXPECT_LE(std::fabs(dv.x), c_dSpeed) << m.local->GetName();
        EXPECT_LE(std::fabs(dv.z), c_dSpeed) << m.local->GetName();
    }
}

TEST_F(SessionPair, ADestroyedShipFloodedToThreeQuartersOfItsMassIsReportedSunkOnce)
{
    SUnit* ship = new SUnit(UNIT_CAT_SHIP, 7, "Empire Brigade", "Empire Brigade");
    auto* hull = new SObjectShip(ship, "hull");
    // The ship is put together by hand, as the test needs the hull's own flood mass.
    ship->SetPhysicsObject(hull);
    hull->SetMass(1000.0f);
    hull->SetGeoPosition(SGeoPosition(-10.0, 46.0, 0.0));
    m_hostWorld->AddUnit(ship);
    m_host.OnUnitAdded(ship);
    // Integrity 0 makes the ship destroyed; the flooding then decides when it counts as sunk.
    ship->m_fIntegrity = 0.0f;
    size_t reports = 0;
    // Three quarters of the mass of 1000 is 750. 700 stays below it, 760 passes it and gives the
    // one report, and 800 must not give another.
    for (float water : { 700.0f, 760.0f, 800.0f }) {
        hull->m_fFloodMass = water;
        PClock::Step(0.5);
        hull->SetLastUpdate(m_hostWorld->GetTime());
        m_host.Update();
        reports += OfKind(DrainHostBatch(), NETMSG_SUNK).size();
        if (water == 700.0f) {
            EXPECT_EQ(reports, 0u);
        }
    }
    EXPECT_EQ(reports, 1u);
}

TEST_F(SessionPair, TheRadarBitsOfTheFullStateSwitchTheRadarsAndClearTheSonar)
{
    SUnit* copy = nullptr;
    AddBoth(UNIT_CAT_SHIP, 7, "Empire Brigade", false, &copy);
    SSystem* radar = new SSystem(SYSTEM_CAT_SENSOR, 22, copy);
    SSystem* sonar = new SSystem(SYSTEM_CAT_SENSOR, 26, copy);
    copy->AddSystem(radar);
    copy->AddSystem(sonar);
    // The sonar starts with its bit set, so that the message can be seen to clear it.
    sonar->SetFlags(0x2);
    // Either radar bit switches the radar on and neither switches it off. Putting 0x000 in the
    // middle makes the last case a real change from off to on.
    const struct
    {
        uint16_t bits;
        bool radarOn;
    } cases[] = { { 0x100, true }, { 0x000, false }, { 0x200, true } };
    for (const auto& c : cases) {
        FieldStream m;
        m.WriteU32(NETMSG_FULL_STATE);
        m.WriteU32(7);
        // With a compartment count of 0 the radar bits follow directly.
        m.WriteU32(0);
        m.WriteU16(c.bits);
        FieldStream in(m.Data(), m.Size());
        ASSERT_TRUE(m_member.DispatchGameMessage(in, m_hostId)) << m_member.GetLastRefusal();
        EXPECT_EQ((radar->GetFlags() & 0x2) != 0, c.radarOn) << c.bits;
        EXPECT_EQ(sonar->GetFlags() & 0x2, 0u);
        // The bits are kept in the upper half of the control flags: 0x100 is stored as 0x1000000,
        // and the shift brings it back.
        EXPECT_EQ((copy->GetControlFlags() >> 16) & 0x3F0, c.bits);
    }
}

TEST_F(SessionPair, AHostChangeIsLoggedAndMakesThisMachineHostOnlyWhenItNamesItsPlayer)
{
    SUnit* escort = nullptr;
    // No player owns the escort, so whoever is host drives it.
    AddBoth(UNIT_CAT_SHIP, 7, "HMS Walker", false, &escort);
    SUnit* boat = nullptr;
    std::map<std::string, CMultiUnit> units;
    units["U-99"].m_dpnidOwner = m_hostId;
    m_member.SetGameSetup(CMultiSettings(), {}, units);
    AddBoth(UNIT_CAT_SUBMARINE, 9, "U-99", false, &boat);
    // The member's own player is Prien. The other name comes first, as the member is still not the
    // host then and the change can be seen in the second case.
    const struct
    {
        const char* name;
        bool host;
    } cases[] = { { "Schepke", false }, { "Prien", true } };
    for (const auto& c : cases) {
        auto* record = new CNetMsgPlayer(DPN_MSGID_HOST_MIGRATE);
        record->m_sPlayerName = c.name;
        // The record goes straight into the member's queue as though the network had brought it.
        // Enqueue accepts it only if its mask bit is set, hence the assertion.
        ASSERT_TRUE(m_member.GetPeer().Enqueue(record));
        m_member.PumpQueue();
        char line[256];
        ASSERT_TRUE(m_member.PopLogLine(line));
        EXPECT_EQ(std::string(line), std::string(c.name) + " is now the host.");
        EXPECT_EQ(m_member.IsHost(), c.host);
        // Becoming host makes the escort local to this machine; another player's promotion leaves
        // it remote.
        EXPECT_EQ(escort->IsRemote(), !c.host) << c.name;
    }
    EXPECT_TRUE(boat->IsRemote()); // a player's boat stays with its player
}

TEST_F(SessionPair, ALongChatLineIsCutToTheLogLinesLength)
{
    const std::string text(300, 'k');
    FieldStream m;
    m.WriteU32(NETMSG_CHAT);
    m.WriteU32(0);
    m.WriteText(text.c_str());
    FieldStream in(m.Data(), m.Size());
    ASSERT_TRUE(m_member.DispatchGameMessage(in, m_hostId));
    char line[256];
    // Filling the buffer first makes a missing terminator show: the string would run on into the x
    // characters. Of the 300 characters 255 fit, with the null as the 256th.
    std::memset(line, 'x', sizeof line);
    ASSERT_TRUE(m_member.PopLogLine(line));
    EXPECT_EQ(std::string(line), text.substr(0, 255));
    char small[8];
    // With nothing to hand out PopText returns false but still writes an empty string, so the
    // caller's buffer can be read either way.
    EXPECT_FALSE(m_member.PopText(small, sizeof small));
    EXPECT_STREQ(small, "");
}
