// The headless runner's order script as anybody may write it: every line is
// taken or refused with its line number, the orders come out in time order
// with their values in range and save names that are plain file names.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/runner/CScenarioRunner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<CRunnerOrder> orders;
    std::string error;
    if (!ReadOrderScript(text, orders, error)) {
        // A refusal always says which line and why.
        if (error.empty())
            std::abort();
        return 0;
    }
    double last = 0.0;
    for (const CRunnerOrder& order : orders) {
        if (!std::isfinite(order.time) || order.time < last || !std::isfinite(order.value))
            std::abort();
        last = order.time;
        if (order.order == ERunnerOrder::Save
            && (order.name.empty() || order.name.size() > 32 || order.name[0] == '.'
                || order.name.find_first_of("/\\") != std::string::npos))
            std::abort();
        if (order.order == ERunnerOrder::Compression) {
            const int level = static_cast<int>(order.value);
            if (level < 0 || level > 2048 || (level & (level - 1)) != 0)
                std::abort();
        }
        if (OrderName(order.order)[0] == '?')
            std::abort();
    }
    return 0;
}
