// ctest-labels: net
#include <gtest/gtest.h>

#include "port/NetLink.h"

#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> list)
{
    std::vector<uint8_t> v;
    for (int b : list)
        v.push_back(static_cast<uint8_t>(b));
    return v;
}

} // namespace

TEST(NetLinkFrames, EveryKindReadsBackAsWritten)
{
    const uint8_t payload[] = { 0x98, 0x5D, 0x0F, 0x00 };
    port::NetFrame join;
    join.kind = port::NetFrameKind::Join;
    join.version = port::NETLINK_PROTOCOL_VERSION;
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
        EXPECT_EQ(back.id, f.id);
        EXPECT_EQ(back.flags, f.flags);
        EXPECT_EQ(back.version, f.version);
        EXPECT_EQ(back.loopback, f.loopback);
        EXPECT_EQ(back.name, f.name.substr(0, port::NETLINK_NAME_MAX));
        EXPECT_EQ(back.payloadSize, f.payloadSize);
        EXPECT_EQ(0, std::memcmp(back.application, f.application, 16));
    }
}

TEST(NetLinkFrames, MalformedFramesAreRefused)
{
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
    for (const auto& c : cases) {
        port::NetFrame f;
        EXPECT_FALSE(port::ParseNetFrame(c.bytes.data(), c.bytes.size(), &f)) << c.what;
    }
}
