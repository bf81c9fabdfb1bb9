// Fuzz target for the key store reader: any bytes must parse or fail cleanly,
// and whatever parses must write out and read back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "port/KeyStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    port::KeyStore store;
    int line = 0;
    port::KeyStoreStatus status = store.Parse(reinterpret_cast<const char*>(data), size, &line);
    if (status != port::KeyStoreStatus::Ok)
        return 0;
    std::string text = store.Format();
    port::KeyStore again;
    if (again.Parse(text.data(), text.size(), &line) != port::KeyStoreStatus::Ok || again.Format() != text)
        std::abort();
    char buffer[64];
    int32_t number = 0;
    again.GetText("SOFTWARE\\Vantrell\\KelvaneII", "Installation", buffer, sizeof(buffer));
    again.GetNumber("SOFTWARE\\Vantrell\\KelvaneII", "DDrawWidth", &number);
    return 0;
}
