// ctest-labels: net
#include <gtest/gtest.h>

#include "net/CDPlayPeer.h"
#include "net/NetTestSupport.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

const uint8_t kApp[16] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
// The bytes not listed are zero, so this differs from kApp from the first byte on.
const uint8_t kOtherApp[16] = { 9 };
// Bits 1, 4 to 7, 10, 11, 14, 15 and 18 are set. Bit 5 lets the create-player records through that
// Next waits for; clearing it would make those waits run out.
constexpr uint32_t kSessionMask = 0x4CCF2;

// Marks each player context with itself on attaching and clears it on detaching, counting both.
// The counters are atomic so that the test can read them while another thread counts.
class CountingOwner : public CNetPeerOwner
{
public:
    void AttachPlayerData(CNetPlayerContext* context) override
    {
        context->m_pSessionData = this;
        ++m_nAttached;
    }
    void DetachPlayerData(CNetPlayerContext* context) override
    {
        context->m_pSessionData = nullptr;
        ++m_nDetached;
    }
    std::atomic<int> m_nAttached { 0 };
    std::atomic<int> m_nDetached { 0 };
};

// Pops the records until one with the id comes (others are dropped).
std::unique_ptr<CNetQueuedMessage> Next(CDPlayPeer& peer, uint32_t id)
{
    std::unique_ptr<CNetQueuedMessage> found;
    WaitFor([&] {
        while (peer.QueueSize() > 0) {
            // The popped record belongs to the caller, so the unique_ptr also frees the ones that
            // are passed over. Calling Next for a later record therefore loses those queued before
            // it.
            std::unique_ptr<CNetQueuedMessage> m(peer.PopMessage());
            if (m && m->m_dwMessageId == id) {
                found = std::move(m);
                return true;
            }
        }
        return false;
    });
    // Null when the wait gave up, so callers assert the result before they use it.
    return found;
}

} // namespace

TEST(CDPlayPeer, SendFlagsFollowThePriority)
{
    // Priority 0 adds the low flag, 1 adds nothing and 2 adds the high flag; the guaranteed flag
    // passes through unchanged.
    EXPECT_EQ(CDPlayPeer::SendFlagsFor(DPNSEND_GUARANTEED, 0), DPNSEND_GUARANTEED | DPNSEND_PRIORITY_LOW);
    EXPECT_EQ(CDPlayPeer::SendFlagsFor(DPNSEND_GUARANTEED, 1), uint32_t(DPNSEND_GUARANTEED));
    EXPECT_EQ(CDPlayPeer::SendFlagsFor(0, 2), uint32_t(DPNSEND_PRIORITY_HIGH));
}

TEST(CDPlayPeer, AMessageWithItsMaskBitClearQueuesNothingButPayloadsAlwaysQueue)
{
    CDPlayPeer peer;
    EXPECT_EQ(CDPlayPeer::MaskBitOf(DPN_MSGID_CREATE_PLAYER), 5);
    EXPECT_EQ(CDPlayPeer::MaskBitOf(DPN_MSGID_TERMINATE_SESSION), 18);
    // -1 stands for an id that has no bit in the mask.
    EXPECT_EQ(CDPlayPeer::MaskBitOf(DPN_MSGID_CLIENT_INFO), -1);
    // A new peer's mask has this bit clear. The test keeps no pointer to the refused record, so
    // disposing of it is left to Enqueue.
    EXPECT_FALSE(peer.Enqueue(new CNetMsgPlayer(DPN_MSGID_CREATE_PLAYER)));
    EXPECT_EQ(peer.QueueSize(), 0u);
    EXPECT_TRUE(peer.Enqueue(new CNetMsgReceive));
    peer.SetMessageMask(1u << 5);
    EXPECT_TRUE(peer.IsMessageEnabled(DPN_MSGID_CREATE_PLAYER));
    EXPECT_FALSE(peer.IsMessageEnabled(DPN_MSGID_DESTROY_PLAYER));
    EXPECT_TRUE(peer.Enqueue(new CNetMsgPlayer(DPN_MSGID_CREATE_PLAYER)));
    // The payload queued while the mask was still empty, and the player record queued after bit 5
    // was set.
    EXPECT_EQ(peer.QueueSize(), 2u);
    // Records come out in the order they went in, so the payload is first.
    std::unique_ptr<CNetQueuedMessage> first(peer.PopMessage());
    EXPECT_EQ(first->m_dwMessageId, uint32_t(DPN_MSGID_RECEIVE));
    auto* payload = new CNetMsgReceive;
    payload->m_Data.assign(100, 7);
    peer.Enqueue(payload);
    // Two records are waiting here, the player record and the 100-byte payload, and the flush
    // removes both.
    peer.FlushQueue();
    EXPECT_EQ(peer.QueueSize(), 0u);
    EXPECT_EQ(peer.PopMessage(), nullptr);
}

TEST(CDPlayPeer, RefusesBadArgumentsBeforeTouchingTheNetwork)
{
    CDPlayPeer peer;
    ASSERT_TRUE(peer.Start(nullptr));
    const char bad[] = "a-host-name-that-is-longer-than-sixty-three-characters.example.org";
    // Each call has a single bad argument, here port 0, so its refusal can be put down to that
    // argument. The peer is already started, which rules out a refusal for not running.
    EXPECT_FALSE(peer.Host("KelvaneII", "Prien", kApp, 0));
    EXPECT_FALSE(peer.Host("", "Prien", kApp, 4000));
    EXPECT_FALSE(peer.Host("KelvaneII", "", kApp, 4000));
    EXPECT_FALSE(peer.Connect("", "Prien", kApp, 4000));
    EXPECT_FALSE(peer.Connect(bad, "Prien", kApp, 4000));
    // Null data with a length and real data without one are both refused.
    EXPECT_EQ(peer.SendTo(nullptr, 4, DPNSEND_GUARANTEED, 0, 0, 1), E_INVALIDARG);
    EXPECT_EQ(peer.SendTo("abc", 0, DPNSEND_GUARANTEED, 0, 0, 1), E_INVALIDARG);
    CNetConnectionInfo info;
    EXPECT_EQ(peer.GetConnectionInfo(0, &info), E_INVALIDARG);
    peer.Stop(true);
}

TEST(CDPlayPeer, TwoPeersInOneProcessJoinTalkAndPart)
{
    const uint16_t port = FreeUdpPort();
    ASSERT_NE(port, 0);
    // The owners are declared before the peers and so destroyed after them; a peer that shuts down
    // in its destructor still finds its owner alive.
    CountingOwner hostOwner, memberOwner;
    CDPlayPeer host, member, stranger;
    ASSERT_TRUE(host.Start(&hostOwner));
    ASSERT_TRUE(member.Start(&memberOwner));
    ASSERT_TRUE(stranger.Start(nullptr));
    // The masks must be set before hosting and joining, or the create-player records of those
    // steps would not be queued.
    host.SetMessageMask(kSessionMask);
    member.SetMessageMask(kSessionMask);
    ASSERT_TRUE(host.Host("KelvaneII", "Kretschmer", kApp, port));
    EXPECT_FALSE(stranger.Connect("127.0.0.1", "Stranger", kOtherApp, port)); // another game
    ASSERT_TRUE(member.Connect("127.0.0.1", "Prien", kApp, port));

    auto joined = Next(host, DPN_MSGID_CREATE_PLAYER); // the host itself
    ASSERT_TRUE(joined);
    // The host's own record came first, so this second one is the member's. Swapping the two reads
    // would give the wrong id to the checks below.
    joined = Next(host, DPN_MSGID_CREATE_PLAYER);
    ASSERT_TRUE(joined);
    const DPNID memberId = static_cast<CNetMsgPlayer*>(joined.get())->m_dpnidPlayer;
    EXPECT_EQ(static_cast<CNetMsgPlayer*>(joined.get())->m_sPlayerName, "Prien");
    ASSERT_TRUE(WaitFor([&] { return member.GetLocalPlayerId() == memberId; }));
    std::vector<DPNID> players;
    // The member may learn of the players later than the host does, so the list is read again
    // until it holds both.
    ASSERT_TRUE(WaitFor([&] {
        member.EnumPlayers(&players, DPNENUM_PLAYERS);
        return players.size() == 2;
    }));
    // The member's owner is called for each player the member sees, the host and itself.
    EXPECT_EQ(memberOwner.m_nAttached.load(), 2);

    // A member's payload reaches the host stamped with the member's id, and
    // a loopback copy comes back to the sender itself.
    const char hello[] = "hello";
    // sizeof counts the terminating null, so six bytes travel and the receiver can read the data
    // as a C string.
    ASSERT_EQ(member.SendTo(hello, sizeof hello, DPNSEND_GUARANTEED, 0, 0, 2), S_OK);
    auto got = Next(host, DPN_MSGID_RECEIVE);
    ASSERT_TRUE(got);
    auto* receive = static_cast<CNetMsgReceive*>(got.get());
    EXPECT_EQ(receive->m_dpnidSender, memberId);
    EXPECT_EQ(receive->m_sSenderName, "Prien");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(receive->m_Data.data())), "hello");
    auto echo = Next(member, DPN_MSGID_RECEIVE);
    ASSERT_TRUE(echo);
    EXPECT_EQ(static_cast<CNetMsgReceive*>(echo.get())->m_dpnidSender, memberId);
    ASSERT_EQ(host.SendTo(hello, sizeof hello, DPNSEND_GUARANTEED | DPNSEND_NOLOOPBACK, 0, 0, 1), S_OK);
    got = Next(member, DPN_MSGID_RECEIVE);
    ASSERT_TRUE(got);
    EXPECT_EQ(static_cast<CNetMsgReceive*>(got.get())->m_dpnidSender, host.GetLocalPlayerId());
    // Next has already dropped the host's earlier records, so an empty queue here shows that
    // DPNSEND_NOLOOPBACK kept the host's own copy away.
    EXPECT_EQ(host.QueueSize(), 0u);

    CNetConnectionInfo info;
    EXPECT_EQ(host.GetConnectionInfo(memberId, &info), S_OK);
    // DirectPlay wants the structure's own size in dwSize; its 23 fields of four bytes make 92.
    EXPECT_EQ(info.m_Info.dwSize, 92u);

    // The member leaves: the host hears it; then the host leaves and the
    // one member left hosts the session itself.
    member.Stop(true);
    auto left = Next(host, DPN_MSGID_DESTROY_PLAYER);
    ASSERT_TRUE(left);
    EXPECT_EQ(static_cast<CNetMsgPlayer*>(left.get())->m_dpnidPlayer, memberId);
    // Just the member was detached; the host's own player is still in the session.
    EXPECT_EQ(hostOwner.m_nDetached.load(), 1);

    CDPlayPeer late;
    ASSERT_TRUE(late.Start(nullptr));
    late.SetMessageMask(kSessionMask);
    // The newcomer must be in the session before the host stops, as the session passes to a player
    // who is left in it.
    ASSERT_TRUE(late.Connect("127.0.0.1", "Schepke", kApp, port));
    host.Stop(true);
    auto migrated = Next(late, DPN_MSGID_HOST_MIGRATE);
    ASSERT_TRUE(migrated);
    // The record names the new host, not the one who went.
    EXPECT_EQ(static_cast<CNetMsgPlayer*>(migrated.get())->m_sPlayerName, "Schepke");
    EXPECT_EQ(static_cast<CNetMsgPlayer*>(migrated.get())->m_dpnidPlayer, late.GetLocalPlayerId());
    late.Stop(true);
    stranger.Stop(true);
}
