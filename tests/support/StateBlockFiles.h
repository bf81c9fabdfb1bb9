#pragma once

#include "support/ScratchFolder.h"

#include "engine/PFile.h"
#include "engine/UStateStream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kvtest {

// Writes state blocks to scratch files and reads them back under a reading
// scope, as a saved game does; for anything with Save(PFile*) and
// Load(PFile*).
class StateBlockFiles
{
public:
    // The bytes written; *size gets what Save answered.
    template <class T> std::vector<uint8_t> Save(T& object, int* size = nullptr)
    {
        const std::string name = "out" + std::to_string(m_files++) + ".bin";
        int n = 0;
        {
            PFile f(m_folder.Path(), name.c_str());
            f.Create();
            f.Open(FILE_PERM_READWRITE);
            n = object.Save(&f);
        }
        if (size)
            *size = n;
        return m_folder.ReadBytes(name);
    }
    // What Load answered; *failed says whether the block was refused and
    // *error the refusal's text.
    template <class T>
    int Load(
        T& object, const std::vector<uint8_t>& bytes, bool* failed = nullptr, std::string* error = nullptr)
    {
        const std::string name = "in" + std::to_string(m_files++) + ".bin";
        m_folder.Write(name, bytes);
        PFile f(m_folder.Path(), name.c_str());
        f.Open(FILE_PERM_READ);
        UStateReadScope scope(&f);
        const int n = object.Load(&f);
        if (failed)
            *failed = scope.Failed();
        if (error)
            *error = scope.Failed() ? scope.GetError() : "";
        return n;
    }

private:
    ScratchFolder m_folder;
    int m_files = 0;
};

} // namespace kvtest
