// Fuzz target for the key store reader: any bytes must parse or fail cleanly,
// and whatever parses must write out and read back the same. Salvaging the
// same bytes keeps at least what a strict read keeps, and what it keeps also
// writes out as a store that reads back strictly.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "port/KeyStore.h"

namespace {

void CheckRoundTrip(const port::KeyStore& store)
{
    const std::string text = store.Format();
    port::KeyStore again;
    int line = 0;
    if (again.Parse(text.data(), text.size(), &line) != port::KeyStoreStatus::Ok || again.Format() != text)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    port::KeyStore store;
    int line = 0;
    const port::KeyStoreStatus status = store.Parse(text, size, &line);

    port::KeyStore salvaged;
    std::vector<int> damaged;
    const port::KeyStoreStatus salvage = salvaged.Salvage(text, size, damaged);
    if (status == port::KeyStoreStatus::Ok) {
        // A store without damage salvages to the very same store.
        if (salvage != port::KeyStoreStatus::Ok || !damaged.empty() || salvaged.Format() != store.Format())
            std::abort();
    } else if (status == port::KeyStoreStatus::Malformed) {
        // Damage is salvaged, and the blame falls on the line a strict read
        // stopped at (none for a store without a single line to read).
        if (salvage != port::KeyStoreStatus::Ok)
            std::abort();
        bool named = damaged.empty() && salvaged.Format() == port::KeyStore().Format();
        for (int n : damaged)
            named = named || n == line;
        if (!named)
            std::abort();
    }
    if (salvage == port::KeyStoreStatus::Ok)
        CheckRoundTrip(salvaged);
    if (status != port::KeyStoreStatus::Ok)
        return 0;
    CheckRoundTrip(store);
    char buffer[64];
    int32_t number = 0;
    store.GetText("SOFTWARE\\Vantrell\\KelvaneII", "Installation", buffer, sizeof(buffer));
    store.GetNumber("SOFTWARE\\Vantrell\\KelvaneII", "DDrawWidth", &number);
    store.Remove("SOFTWARE\\Vantrell\\KelvaneII", "Installation");
    if (store.Find("SOFTWARE\\Vantrell\\KelvaneII", "installation"))
        std::abort();
    CheckRoundTrip(store);
    return 0;
}
