// Fuzz target for the network device's receive state machine: a host fed
// joins, rejoins, data and silent or vanishing connections, or a member fed
// its host's welcome, player creations and departures, relays and the loss
// of its host (which starts a change of host). Nothing it is fed ends the
// program; the link it feeds sends nothing to the wire.
//
// Input: one byte (bit 0: a member, else a host), then records of
// [operation][connection][length, 2 bytes little-endian][bytes]; the
// operation's low two bits pick connect, receive, disconnect or a tick, the
// rest how far the link's clock moves on (in tenths of a second).
#include <cstddef>
#include <cstdint>

#include "port/NetLink.h"

namespace {

const uint8_t c_aApplication[16]
    = { 0x4B, 0x56, 0x32, 0x53, 0x49, 0x4D, 0x1C, 0x43, 0x94, 0x3B, 0x0E, 0x15, 0x10, 0x19, 0x43, 0x01 };

class Listener : public port::NetLinkListener
{
public:
    void OnNetLinkEvent(const port::NetLinkEvent& event) override
    {
        // What a listener reads of every report.
        m_nBytes += event.payload.size() + event.name.size();
    }
    size_t m_nBytes = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Listener listener;
    port::NetLink link(&listener);
    if (!link.OpenForFeed((data[0] & 1) != 0, c_aApplication, "Kretschmer"))
        return 0;
    size_t at = 1;
    for (int records = 0; records < 256 && at + 4 <= size; ++records) {
        const uint8_t op = data[at];
        const uint8_t connection = data[at + 1];
        size_t length = static_cast<size_t>(data[at + 2] | (data[at + 3] << 8));
        at += 4;
        if (length > size - at)
            length = size - at;
        const auto kind = static_cast<port::NetLink::FeedKind>(op & 3);
        link.Feed(kind, connection, data + at, length, (op >> 2) * 100u);
        at += length;
    }
    link.Close();
    return 0;
}
