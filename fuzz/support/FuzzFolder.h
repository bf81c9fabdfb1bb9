// What the fuzz targets that go through files share: a scratch folder of their
// own, made on the first input and removed when the run ends, and the check
// that turns a broken promise into a crash the fuzzer reports.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "engine/PLog.h"
#include "engine/PPath.h"

struct FuzzFolder
{
    explicit FuzzFolder(const char* target)
    {
        // Damaged inputs are the rule here; keep the log quiet and fast
        // (KV_FUZZ_WHY=1 keeps it, to see why a seed is refused).
        g_bLogEnabled = std::getenv("KV_FUZZ_WHY") != nullptr;
        folder = std::filesystem::temp_directory_path()
            / ("kv-fuzz-" + std::string(target) + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        path.Set(folder.c_str(), nullptr);
    }
    ~FuzzFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;

    std::filesystem::path folder;
    PPath path { PPath::EmptyTag {} };
};

inline void FuzzCheck(bool ok)
{
    if (!ok)
        std::abort();
}
