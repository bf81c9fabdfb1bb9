// Ammunition files (.ADF) as a store reads them for its unit: the text up to
// a line "@@" is the ammunition file, the rest the unit file of the torpedo
// it may name. Whatever they hold, the store ends with at most sixteen cells
// whose prototypes the world keeps under their ids, never ends the program,
// and saves a block that loads again.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "support/FuzzBlock.h"
#include "support/FuzzFolder.h"
#include "systems/SProjectile.h"
#include "world/SUnit.h"
#include "wwii/WWIISAmmoStore.h"
#include "wwii/WWIISTorpedo.h"
#include "wwii/WWIISUnitOrdnance.h"
#include "wwii/WWIISWorld.h"

namespace {

class AmmoWorld : public WWIISWorld
{
public:
    AIFactoryBase* CreateAIFactory() override { return nullptr; }
};

struct AmmoHome
{
    AmmoHome()
        : files("ammunitionfile")
    {
        std::filesystem::create_directories(files.folder / "Systems");
        std::filesystem::create_directories(files.folder / "Units");
        FuzzWriteFile(files.folder / "store.UDF", reinterpret_cast<const uint8_t*>(c_szStore),
            std::char_traits<char>::length(c_szStore));
        g_pathHome.Set(files.folder.c_str(), nullptr);
    }
    // The fuzzed file twice (counted and not), a shell the equivalence
    // table rings with it, and a missing file.
    static constexpr const char* c_szStore = "[AMMOSTORE1]\nAmmoType1 = Fuzz\nMagazineCount1 = 3\n"
                                             "AmmoType2 = Shell\nAmmoType3 = Fuzz\nAmmoType4 = Missing\n";
    FuzzFolder files;
};

const char c_szShell[] = "[AMMUNITION]\nCategory = BULLET\nTYPE = ArmorPiercing\nSubType = 9\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static AmmoHome home;
    g_bLogEnabled = false;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t split = text.find("\n@@\n");
    const std::string ammo = text.substr(0, split);
    const std::string torpedo = split == std::string::npos ? std::string() : text.substr(split + 4);
    FuzzWriteFile(home.files.folder / "Systems" / "Fuzz.ADF", reinterpret_cast<const uint8_t*>(ammo.data()),
        ammo.size());
    FuzzWriteFile(home.files.folder / "Systems" / "Shell.ADF", reinterpret_cast<const uint8_t*>(c_szShell),
        sizeof c_szShell - 1);
    FuzzWriteFile(home.files.folder / "Units" / "Fuzz.UDF", reinterpret_cast<const uint8_t*>(torpedo.data()),
        torpedo.size());

    ResetSideInfo();
    AmmoWorld* world = new AmmoWorld();
    {
        SUnit owner(UNIT_CAT_SUBMARINE, 1, "owner", "owner");
        owner.SetSide(2);
        WWIISAmmoStore::EquivalenceTable table = {};
        for (int k = 0; k < 5; ++k)
            table[0][k] = k + 1;
        WWIISAmmoStore store;
        store.SetOwner(&owner, &table);
        UFileProfile unit(home.files.path, "store.UDF");
        FuzzCheck(unit.Open());
        store.ReadMagazines(&unit, "AMMOSTORE1");
        unit.Close();
        FuzzCheck(store.GetNumAmmoStoreCells() >= 1 && store.GetNumAmmoStoreCells() <= 3);
        for (int i = 0; i < store.GetNumAmmoStoreCells(); ++i) {
            const SAmmoStoreCell& c = store.m_aAmmoStoreCells[i];
            FuzzCheck(c.m_pAmmoProto && world->FindAmmoProto(c.m_pAmmoProto->GetKey()) == c.m_pAmmoProto);
            FuzzCheck(c.m_nMagazineSize >= 0 && c.m_nMagazineSize <= 0x7FFF && c.GetNumMagazines() >= 0);
            if (WWIISTorpedo* t = dynamic_cast<WWIISTorpedo*>(c.m_pAmmoProto))
                FuzzCheck(t->GetOrdnance() && t->GetOrdnance()->GetSide() == 2);
        }

        // The block it saves loads into a fresh store.
        const std::vector<uint8_t> saved = FuzzStore(home.files, "store.bin", store);
        WWIISAmmoStore back;
        FuzzCheck(FuzzLoad(home.files, "store.bin", back).Accepted());
        FuzzCheck(back.GetNumAmmoStoreCells() == store.GetNumAmmoStoreCells());
    }
    delete world;
    ResetSideInfo();
    return 0;
}
