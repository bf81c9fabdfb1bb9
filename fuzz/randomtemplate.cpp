// A random patrol's template copied into the mission: whatever its lines
// say, every line comes out terminated by CR LF, no longer than the copier's
// line, and every unit's Location, as the mission's reader finds units
// (headers at a line's start), stays finite or the template is refused.
// Other sections are copied as they stand, whatever numbers they hold.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <strings.h>

#include "shell/CClipGen.h"
#include "support/FuzzBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (float heading : { 0.0f, 137.5f }) {
        std::string out;
        if (!RandomMission::CopyTemplate(text, -30.0f, 40.0f, heading, out))
            continue;
        size_t at = 0;
        bool unit = false;
        while (at < out.size()) {
            const size_t end = out.find("\r\n", at);
            FuzzCheck(end != std::string::npos);
            FuzzCheck(end - at <= 512);
            const std::string line = out.substr(at, end - at);
            if (!line.empty() && line[0] == '[')
                unit = strncasecmp(line.c_str(), "[UNIT", 5) == 0;
            double x = 0.0, z = 0.0;
            if (unit && std::sscanf(line.c_str(), " Location = %lf,%lf", &x, &z) == 2)
                FuzzCheck(std::isfinite(x) && std::isfinite(z));
            at = end + 2;
        }
    }
    return 0;
}
