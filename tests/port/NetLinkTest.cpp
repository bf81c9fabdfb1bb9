// ctest-labels: net
#include <gtest/gtest.h>

#include "port/NetLink.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Takes ints so a case can mix numbers and characters such as 'a' without a cast on each one.
// Every value is narrowed to a byte, so it has to lie within 0 to 255.
std::vector<uint8_t> Bytes(std::initializer_list<int> list)
{
    std::vector<uint8_t> v;
    for (int b : list)
        v.push_back(static_cast<uint8_t>(b));
    return v;
}

// What a link reported, gathered from the thread that services it.
struct Heard : port::NetLinkListener
{
    // Guards events, which the servicing thread appends to while the test's thread may be reading.
    std::mutex lock;
    std::vector<port::NetLinkEvent> events;
    void OnNetLinkEvent(const port::NetLinkEvent& event) override
    {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back(event);
    }
    // The predicate runs with the lock held, and std::mutex is not recursive, so it must not call
    // Has or Texts on the same object.
    bool Has(const std::function<bool(const port::NetLinkEvent&)>& match)
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const auto& e : events)
            if (match(e))
                return true;
        return false;
    }
    // Keeps the order of arrival and skips events of other kinds. The strings are copies, so they
    // stay valid after the lock is released while more events come in.
    std::vector<std::string> Texts()
    {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e.kind == port::NetLinkEventKind::Received)
                out.emplace_back(e.payload.begin(), e.payload.end());
        return out;
    }
};

// Services the links given until the condition holds (10 s at most).
bool ServiceUntil(std::initializer_list<port::NetLink*> links, const std::function<bool()>& done)
{
    // The steady clock is not moved by changes to the system time, so the limit holds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        // Each link gets a turn before the condition is checked, so the condition sees what this
        // round brought in. A link left out of the list makes no progress here, which the
        // migration test relies on.
        for (port::NetLink* link : links)
            link->Service();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The initializer sets three bytes and the language zeroes the other 13. Host and both members
// pass this same array.
const uint8_t APPLICATION[16] = { 'K', 'V', '2' };

} // namespace

TEST(NetLinkFrames, EveryKindReadsBackAsWritten)
{
    // The payload ends in a zero byte: a length measured as for a C string would give 3 instead of
    // 4.
    const uint8_t payload[] = { 0x98, 0x5D, 0x0F, 0x00 };
    port::NetFrame join;
    join.kind = port::NetFrameKind::Join;
    join.version = port::NETLINK_PROTOCOL_VERSION;
    // One marked byte inside the array lets the comparison of all 16 bytes notice a shift.
    join.application[3] = 0x42;
    join.name = "Kretschmer";
    port::NetFrame data;
    data.kind = port::NetFrameKind::Data;
    data.id = 3;
    data.loopback = true;
    data.payload = payload;
    data.payloadSize = sizeof payload;
    port::NetFrame create;
    create.kind = port::NetFrameKind::PlayerCreate;
    create.id = 2;
    create.flags = port::NETLINK_PLAYER_HOST;
    create.name = std::string(40, 'x'); // written cut to 32
    for (const port::NetFrame& f : { join, data, create }) {
        const std::vector<uint8_t> bytes = port::FormatNetFrame(f);
        port::NetFrame back;
        ASSERT_TRUE(port::ParseNetFrame(bytes.data(), bytes.size(), &back)) << int(f.kind);
        EXPECT_EQ(back.kind, f.kind);
        // Fields that a frame left unset are compared too. The join sets no id, for example, so it
        // must read back with the id of a fresh NetFrame.
        EXPECT_EQ(back.id, f.id);
        EXPECT_EQ(back.flags, f.flags);
        EXPECT_EQ(back.version, f.version);
        EXPECT_EQ(back.loopback, f.loopback);
        // substr clamps to the string's length: the 40 letters are expected as 32, while
        // "Kretschmer" with its 10 stays whole.
        EXPECT_EQ(back.name, f.name.substr(0, port::NETLINK_NAME_MAX));
        EXPECT_EQ(back.payloadSize, f.payloadSize);
        EXPECT_EQ(0, std::memcmp(back.application, f.application, 16));
    }
}

TEST(NetLinkFrames, MalformedFramesAreRefused)
{
    // The same nine leading bytes as in "name without its end", then 33 letters and the closing
    // zero, so the length of the name is what is wrong here.
    std::vector<uint8_t> longName = Bytes({ 4, 2, 0, 0, 0, 0, 0, 0, 0 });
    longName.insert(longName.end(), 33, 'a');
    longName.push_back(0);
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        { "empty", {} },
        { "unknown kind", Bytes({ 9, 1, 0, 0, 0 }) },
        { "short welcome", Bytes({ 2, 1, 0, 0 }) },
        { "welcome with id 0", Bytes({ 2, 0, 0, 0, 0, 1, 0, 0, 0 }) },
        { "name without its end", Bytes({ 4, 2, 0, 0, 0, 0, 0, 0, 0, 'a', 'b' }) },
        { "name of 33 characters", longName },
        { "data without payload", Bytes({ 6, 0, 0, 0, 0, 0 }) },
        { "data with a bad loopback byte", Bytes({ 6, 0, 0, 0, 0, 2, 1 }) },
        { "relay from id 0", Bytes({ 7, 0, 0, 0, 0, 1 }) },
        { "destroy with trailing bytes", Bytes({ 5, 2, 0, 0, 0, 0, 0, 0, 0, 1 }) },
    };
    // For the empty case data() may be null with a size of 0, so the parser has to check the size
    // before it reads a byte.
    for (const auto& c : cases) {
        port::NetFrame f;
        EXPECT_FALSE(port::ParseNetFrame(c.bytes.data(), c.bytes.size(), &f)) << c.what;
    }
}

// The host leaves; the first member takes over and speaks before the other
// member has even seen the host go. What it sent reliably reaches that
// member once it has rejoined, in order, to everyone and to it alone.
TEST(NetLinkMigration, WhatTheNewHostSaysBeforeAMemberRejoinsReachesItAfterwards)
{
    // Declared before the links, so destroyed after them: the links hold pointers to these
    // listeners.
    Heard hostHeard, firstHeard, secondHeard;
    port::NetLink host(&hostHeard), first(&firstHeard), second(&secondHeard);
    uint16_t port = 0;
    ASSERT_TRUE(host.Host(0, APPLICATION, "Kretschmer", &port));
    // The host answers the joins from a thread of its own meanwhile.
    std::atomic<bool> joining { true };
    // Until it is joined, this thread alone services the host.
    std::thread hostService([&] {
        while (joining) {
            host.Service();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // The result is kept rather than asserted at once: a failed ASSERT returns from the test, and
    // destroying a std::thread that is still joinable terminates the whole program. The members
    // join one after the other, the second only if the first got in.
    const bool joined = first.Connect("127.0.0.1", port, APPLICATION, "Prien", 5000, true)
        && second.Connect("127.0.0.1", port, APPLICATION, "Schepke", 5000, true);
    joining = false;
    hostService.join();
    ASSERT_TRUE(joined);
    // Three ids are the host and both members. Each member must know the full list before the host
    // goes.
    ASSERT_TRUE(ServiceUntil({ &host, &first, &second },
        [&] { return first.GetPlayerIds().size() == 3 && second.GetPlayerIds().size() == 3; }));
    const uint32_t firstId = first.GetLocalId();
    const uint32_t secondId = second.GetLocalId();

    host.Close();
    // Only the first member is serviced, so the second has not yet dealt with the host's leaving
    // when the messages below are sent. Adding it to this list would lose the case under test.
    ASSERT_TRUE(ServiceUntil({ &first }, [&] { return first.IsHost(); }));
    for (const std::string text : { "convoy sighted", "U-413 is free" })
        ASSERT_EQ(first.Send(0, text.data(), text.size(), true, false), 0);
    const std::string toSecond = "take station astern";
    // Sent after the two messages to everyone (id 0), so the order must hold across both ways of
    // addressing.
    ASSERT_EQ(first.Send(secondId, toSecond.data(), toSecond.size(), true, false), 0);

    // At least 3, not exactly 3: a message delivered twice ends the wait and then shows up in the
    // comparison below.
    ASSERT_TRUE(ServiceUntil({ &first, &second }, [&] { return secondHeard.Texts().size() >= 3; }))
        << "the second member heard " << secondHeard.Texts().size() << " of 3";
    EXPECT_EQ(
        secondHeard.Texts(), (std::vector<std::string> { "convoy sighted", "U-413 is free", toSecond }));
    // The new host is announced under the id it already had as a member.
    EXPECT_TRUE(secondHeard.Has([&](const port::NetLinkEvent& e) {
        return e.kind == port::NetLinkEventKind::HostMigrated && e.player == firstId;
    }));
    EXPECT_FALSE(second.IsHost());
}
