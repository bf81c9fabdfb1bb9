#pragma once

#include "net/CNetSession.h"
#include "net/NetTestSupport.h"
#include "support/TestWorld.h"
#include "systems/SCompartment.h"
#include "world/SObject.h"
#include "world/SUnit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// A session that keeps what it hands the screens instead of handing it.
class RecordingSession : public CNetSession
{
public:
    struct Delivery
    {
        int32_t id;
        intptr_t param;
        std::string note; // the text of a map note record
        bool posted;
    };
    std::vector<Delivery> m_Deliveries;

protected:
    void PostTopMessage(int32_t id, intptr_t param) override
    {
        m_Deliveries.push_back({ id, param, "", true });
    }
    void SendTopMessage(int32_t id, intptr_t param) override
    {
        Delivery d { id, param, "", false };
        if (id == NETMSG_MAP_NOTE)
            d.note = reinterpret_cast<const char*>(param);
        m_Deliveries.push_back(d);
    }
};

// Two sessions in one process on 127.0.0.1, a host and a member, each with a
// world of its own holding the same units.
class SessionPair : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PClock::SetStepped(true);
        ResetSideInfo();
        m_hostWorld.reset(new TestWorld());
        m_memberWorld.reset(new TestWorld());
        // The geographic frame is the engine world's; both worlds share it.
        g_pWorld = m_hostWorld.get();
        m_host.SetWorld(m_hostWorld.get());
        m_member.SetWorld(m_memberWorld.get());
        ASSERT_TRUE(m_host.Start(g_aSimApplicationId, "KelvaneII"));
        ASSERT_TRUE(m_member.Start(g_aSimApplicationId, "KelvaneII"));
        const uint16_t port = FreeUdpPort();
        ASSERT_TRUE(m_host.Host("Kretschmer", "", port));
        ASSERT_TRUE(m_member.Join("Prien", "", "127.0.0.1", port));
        ASSERT_TRUE(WaitFor([&] {
            std::vector<DPNID> ids;
            m_host.GetPeer().EnumPlayers(&ids, DPNENUM_PLAYERS);
            return ids.size() == 2;
        }));
        m_hostId = m_host.GetLocalPlayerId();
        m_memberId = m_member.GetLocalPlayerId();
        ASSERT_TRUE(WaitFor([&] {
            CNetPlayerContext* c = m_member.GetPlayerContext(m_hostId);
            if (c != nullptr)
                c->Release();
            return c != nullptr;
        }));
        m_host.PumpQueue();
        m_member.PumpQueue();
    }
    void TearDown() override
    {
        m_member.Stop();
        m_host.Stop();
        PClock::SetStepped(false);
    }

    // A unit in both worlds: local on the host, remote on the member (or the
    // other way round when the member simulates it).
    SUnit* AddBoth(uint32_t category, int32_t id, const char* name, bool memberSimulates = false,
        SUnit** other = nullptr)
    {
        SUnit* units[2] = { nullptr, nullptr };
        TestWorld* worlds[2] = { m_hostWorld.get(), m_memberWorld.get() };
        CNetSession* sessions[2] = { &m_host, &m_member };
        for (int i = 0; i < 2; ++i) {
            SUnit* u = MakeTestUnit(category, id, name);
            u->m_uType = category;
            u->m_fMaxYawRate = 0.1f;
            u->AddSystem(new SCompartment(u));
            u->AddSystem(new SCompartment(u));
            u->GetPhysicsObject()->SetGeoPosition(SGeoPosition(-10.0, 46.0, 0.0));
            const bool remote = (i == 1) != memberSimulates;
            if (remote)
                u->SetControlFlags(UNIT_CTRL_REMOTE);
            worlds[i]->AddUnit(u);
            sessions[i]->OnUnitAdded(u);
            units[i] = u;
        }
        if (other != nullptr)
            *other = units[1];
        return units[0];
    }

    // Hands every message the member's transport holds to the test, undecoded.
    std::vector<std::vector<uint8_t>> Drain(CNetSession& session, size_t atLeast)
    {
        std::vector<std::vector<uint8_t>> out;
        WaitFor([&] {
            while (session.GetPeer().QueueSize() > 0) {
                std::unique_ptr<CNetQueuedMessage> m(session.GetPeer().PopMessage());
                if (m && m->m_dwMessageId == DPN_MSGID_RECEIVE)
                    out.push_back(static_cast<CNetMsgReceive*>(m.get())->m_Data);
            }
            return out.size() >= atLeast;
        });
        return out;
    }

    // Everything the host sent so far, as the member's transport received it:
    // a marker sent last on the same ordered channel closes the batch.
    std::vector<std::vector<uint8_t>> DrainHostBatch()
    {
        const std::vector<uint8_t> marker = { 0xFF, 0xFF, 0xFF, 0xFF };
        m_host.GetPeer().SendTo(marker.data(), 4, DPNSEND_GUARANTEED | DPNSEND_NOLOOPBACK, 0, 0, 1);
        std::vector<std::vector<uint8_t>> out;
        WaitFor([&] {
            while (m_member.GetPeer().QueueSize() > 0) {
                std::unique_ptr<CNetQueuedMessage> m(m_member.GetPeer().PopMessage());
                if (!m || m->m_dwMessageId != DPN_MSGID_RECEIVE)
                    continue;
                const auto& data = static_cast<CNetMsgReceive*>(m.get())->m_Data;
                if (data == marker)
                    return true;
                out.push_back(data);
            }
            return false;
        });
        return out;
    }

    // Lets every message in flight arrive and applies it.
    void Settle(CNetSession& session)
    {
        for (int i = 0; i < 20; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            session.PumpQueue();
        }
    }

    std::unique_ptr<TestWorld> m_hostWorld;
    std::unique_ptr<TestWorld> m_memberWorld;
    RecordingSession m_host;
    RecordingSession m_member;
    DPNID m_hostId = 0;
    DPNID m_memberId = 0;
};

inline uint32_t U32At(const std::vector<uint8_t>& m, size_t at)
{
    return m[at] | (m[at + 1] << 8) | (m[at + 2] << 16) | (static_cast<uint32_t>(m[at + 3]) << 24);
}

inline double F64At(const std::vector<uint8_t>& m, size_t at)
{
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | m[at + static_cast<size_t>(i)];
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}
