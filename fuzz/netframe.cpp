// Fuzz target for the relay frames of the network device: any bytes read as
// a frame or are refused, and a frame that reads writes out to bytes that
// read back the same.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "port/NetLink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    port::NetFrame frame;
    if (!port::ParseNetFrame(data, size, &frame))
        return 0;
    const std::vector<uint8_t> bytes = port::FormatNetFrame(frame);
    port::NetFrame again;
    if (!port::ParseNetFrame(bytes.data(), bytes.size(), &again) || again.kind != frame.kind
        || again.id != frame.id || again.name != frame.name || again.payloadSize != frame.payloadSize)
        std::abort();
    return 0;
}
