// Reading key stores: the time must grow with the number of values, not with
// its square (each value is looked up by name in a hashed index as it is
// read). KeyStoreValues reads stores of settings-like values at growing
// counts; KeyStoreLimit reads 100,000 values, as many as fit in the 1 MB a
// store may have, from a file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "port/KeyStore.h"

namespace {

// "Value<n>"=dword:<n> lines under one key.
std::string SettingsText(int count)
{
    std::string text = "KelvaneKeyStore 1\n[SOFTWARE\\Vantrell\\KelvaneII]\n";
    for (int i = 0; i < count; ++i)
        text += "\"Value" + std::to_string(i) + "\"=dword:" + std::to_string(i) + "\n";
    return text;
}

// 100,000 values in under 1 MB: two-character names, spread over keys,
// each an empty binary value.
std::string DenseText(int count)
{
    std::string text = "KelvaneKeyStore 1\n";
    const std::string alphabet
        = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ!#$%&()*+-./:<>?@^_{|}~";
    const int perKey = static_cast<int>(alphabet.size() * alphabet.size());
    for (int i = 0; i < count; ++i) {
        if (i % perKey == 0)
            text += "[K" + std::to_string(i / perKey) + "]\n";
        const int n = i % perKey;
        text += '"';
        text += alphabet[static_cast<size_t>(n) / alphabet.size()];
        text += alphabet[static_cast<size_t>(n) % alphabet.size()];
        text += "\"=hex:\n";
    }
    return text;
}

void KeyStoreValues(benchmark::State& state)
{
    const std::string text = SettingsText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        port::KeyStore store;
        if (store.Parse(text.data(), text.size()) != port::KeyStoreStatus::Ok)
            state.SkipWithError("the store does not read");
        benchmark::DoNotOptimize(store);
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(KeyStoreValues)
    ->RangeMultiplier(2)
    ->Range(1 << 10, 1 << 15)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

void KeyStoreLimit(benchmark::State& state)
{
    const std::string text = DenseText(100000);
    if (text.size() > port::KEYSTORE_SIZE_MAX) {
        state.SkipWithError("100,000 values do not fit in the limit");
        return;
    }
    char name[] = "/tmp/kvbench.XXXXXX";
    const std::string folder = ::mkdtemp(name);
    const std::string path = folder + "/user.keys";
    FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    for (auto _ : state) {
        port::KeyStore store;
        if (store.Load(path) != port::KeyStoreStatus::Ok || !store.Find("K0", "00"))
            state.SkipWithError("the store does not read");
        benchmark::DoNotOptimize(store);
    }
    state.counters["values"] = 100000;
    state.counters["bytes"] = static_cast<double>(text.size());
    std::remove(path.c_str());
    ::rmdir(folder.c_str());
}
BENCHMARK(KeyStoreLimit)->Unit(benchmark::kMillisecond);

} // namespace
