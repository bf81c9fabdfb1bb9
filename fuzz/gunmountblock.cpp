// A war-layer gun mount's state block from saved games and from a host's
// state transfer: the mount's block, then its last shell type and its
// target named by unit id. The reader must refuse what is broken (a cut
// block, a contact the plot does not hold, a body of a unit the world does
// not have) through its load result, without reading past the data or
// ending the program; what it accepts must save again to the same bytes
// (but for a held angle's step) and stand the mount's working cycle.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"
#include "systems/SAmmoStore.h"
#include "systems/SShellObject.h"
#include "world/SPlot.h"
#include "wwii/WWIISDirectorTurret.h"
#include "wwii/WWIISShell.h"
#include "wwii/WWIISWeaponTurret.h"

namespace {

// The first unit carries a store (system 1) with an anti-aircraft round and
// a star shell, a plot (2) holding the other two units and an
// anti-aircraft director (3).
struct Battery
{
    explicit Battery(SUnit* unit)
    {
        SAmmoStore* store = new SAmmoStore(44, unit);
        for (uint32_t type : { 2u, 5u }) {
            WWIISShell* p = new WWIISShell(type, 1, "round", "round", new SShellObject(1.0f, 0.05f));
            p->m_fSpeed = 800.0f;
            p->m_aRange[0] = 8000.0f;
            p->m_aRange[1] = 4000.0f;
            g_pWorld->AddAmmoProto(p);
            SAmmoStoreCell& c = store->m_aAmmoStoreCells[store->m_nNumAmmoStoreCells++];
            c.m_pAmmoProto = p;
            c.m_nMagazineSize = 20;
            c.m_nCount = 100;
        }
        unit->AddSystem(store);
        SPlot* plot = new SPlot(unit);
        unit->AddSystem(plot);
        unit->SetControlFlags(UNIT_CTRL_OWN_PLOT);
        plot->AddContact(g_pWorld->GetUnit(1));
        plot->AddContact(g_pWorld->GetUnit(2));
        director = new WWIISDirectorTurret(43, unit, 3);
        unit->AddSystem(director);
    }
    WWIISDirectorTurret* director = nullptr;
};

WWIISWeaponTurret* Read(const FuzzWorldSetup& setup, SUnit* unit, const char* name, bool* refused)
{
    WWIISWeaponTurret* w = new WWIISWeaponTurret();
    w->m_pUnit = unit;
    const FuzzBlockRead read
        = FuzzLoad(setup.files, name, *w, FUZZ_READ_RESULT_AGREES | FUZZ_READ_REFUSAL_SAYS_WHY);
    *refused = !read.Accepted();
    if (read.opened && read.refused)
        FuzzCheck(w->GetNumGuns() == 0 && !w->GetTargetContact() && !w->GetTargetBody());
    return w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("gunmountblock");
    static Battery battery(g_pWorld->GetUnit(0));
    SUnit* unit = g_pWorld->GetUnit(0);
    setup.Write("in.bin", data, size);
    bool refused = true;
    WWIISWeaponTurret* mount = Read(setup, unit, "in.bin", &refused);
    if (refused) {
        delete mount;
        return 0;
    }
    const std::vector<uint8_t> first = FuzzStore(setup.files, "first.bin", *mount);
    setup.Write("again.bin", first.data(), first.size());
    WWIISWeaponTurret* back = Read(setup, unit, "again.bin", &refused);
    FuzzCheck(!refused);
    FuzzCheck(
        FuzzSavesAlike(first, FuzzStore(setup.files, "second.bin", *back), FuzzSystemHeldAngles(*back)));
    delete back;

    // Its working cycle under the director, bursts and laying.
    battery.director->AddWeapon(mount);
    mount->m_dLastUpdate = g_pWorld->GetTime() - 1.0;
    mount->m_fLastFireTime = g_pWorld->GetTime() - 1.0f;
    mount->CheckTarget();
    mount->Update(1.0f);
    mount->FireBurst();
    mount->AimAt(1.0f, 3000.0f, 300.0f, 0.5f, 80.0f);
    mount->UpdateLaying(1.0f);
    mount->Repair(1.0f);
    mount->DropTarget(nullptr);
    mount->SetTarget(nullptr);
    battery.director->RemoveWeapon(mount);
    mount->m_pDirector = nullptr;
    delete mount;
    g_pWorld->m_nGunRoundsPending = 0;
    return 0;
}
