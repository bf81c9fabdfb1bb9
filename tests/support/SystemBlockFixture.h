#pragma once

#include "support/ScratchFolder.h"
#include "support/WorldFixture.h"

#include "engine/PFile.h"
#include "engine/UStateStream.h"
#include "systems/SSystem.h"

#include <cstdint>
#include <vector>

namespace kvtest {

// A world test whose systems write their state blocks to a scratch file and
// read them back, as a saved game would.
class SystemBlockFixture : public WorldFixture
{
protected:
    // The bytes a system's block takes.
    int StoreSize(SSystem* s)
    {
        PFile f(m_folder.Path(), "size.bin");
        if (f.Exists())
            f.Delete();
        f.Create();
        f.Open(FILE_PERM_READWRITE);
        return s->Store(&f);
    }
    std::vector<uint8_t> StoreBytes(SSystem* s)
    {
        StoreSize(s);
        return m_folder.ReadBytes("size.bin");
    }
    // Reads a block into a system under a reading scope: false when the
    // block was refused.
    bool LoadBytes(SSystem* s, const std::vector<uint8_t>& bytes)
    {
        m_folder.Write("load.bin", bytes);
        PFile f(m_folder.Path(), "load.bin");
        f.Open(FILE_PERM_READ);
        UStateReadScope scope(&f);
        s->Load(&f);
        return !scope.Failed();
    }
    ScratchFolder m_folder;
};

} // namespace kvtest
