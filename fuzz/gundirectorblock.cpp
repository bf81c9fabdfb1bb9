// A war-layer gun director's state block from saved games and from a host's
// state transfer: the director's block and its size word. The reader must
// refuse what is broken (a weapon or a contact the unit does not have, a
// wrong size) through its load result, without reading past the data or
// ending the program, and leave the director without weapons; what it
// accepts must save again to the same bytes and stand its update.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"
#include "world/SPlot.h"
#include "wwii/WWIISDirectorTurret.h"
#include "wwii/WWIISWeaponTurret.h"

namespace {

// The first unit carries a plot (system 1) holding the other two units and
// three gun mounts (2 to 4), as the seeds' directors name them.
struct Guns
{
    explicit Guns(SUnit* unit)
    {
        SPlot* plot = new SPlot(unit);
        unit->AddSystem(plot);
        unit->SetControlFlags(UNIT_CTRL_OWN_PLOT);
        plot->AddContact(g_pWorld->GetUnit(1));
        plot->AddContact(g_pWorld->GetUnit(2));
        for (int i = 0; i < 3; ++i) {
            WWIISWeaponTurret* w = new WWIISWeaponTurret(unit);
            w->m_nNumGuns = 2;
            w->AttachToNode(nullptr);
            w->m_nGunClass = 3;
            unit->AddSystem(w);
        }
    }
};

WWIISDirectorTurret* Read(const FuzzWorldSetup& setup, SUnit* unit, const char* name, bool* refused)
{
    WWIISDirectorTurret* d = new WWIISDirectorTurret();
    d->m_uType = 43;
    d->m_pUnit = unit;
    const FuzzBlockRead read
        = FuzzLoad(setup.files, name, *d, FUZZ_READ_RESULT_AGREES | FUZZ_READ_REFUSAL_SAYS_WHY);
    *refused = !read.Accepted();
    if (read.opened && read.refused)
        FuzzCheck(d->m_aWeapons.empty() && d->m_aQueuedContacts.empty());
    return d;
}

void Release(WWIISDirectorTurret* d)
{
    for (SWeapon* w : std::vector<SWeapon*>(d->m_aWeapons)) {
        d->RemoveWeapon(w);
        w->m_pDirector = nullptr;
    }
    delete d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("gundirectorblock");
    static Guns guns(g_pWorld->GetUnit(0));
    SUnit* unit = g_pWorld->GetUnit(0);
    setup.Write("in.bin", data, size);
    bool refused = true;
    WWIISDirectorTurret* d = Read(setup, unit, "in.bin", &refused);
    if (refused) {
        Release(d);
        return 0;
    }
    const std::vector<uint8_t> first = FuzzStore(setup.files, "first.bin", *d);
    setup.Write("again.bin", first.data(), first.size());
    WWIISDirectorTurret* back = Read(setup, unit, "again.bin", &refused);
    FuzzCheck(!refused);
    FuzzCheck(FuzzStore(setup.files, "second.bin", *back) == first);
    Release(back);

    d->m_dLastUpdate = g_pWorld->GetTime() - 1.0;
    d->Update(1.0f);
    d->AssignTargets();
    d->OrderSalvo(-1, 0.0f);
    d->SetManualSolution(1.0f, 3000.0f, 0.0f, 0.5f, 5.0f);
    while (d->DropTarget(nullptr)) { }
    Release(d);
    return 0;
}
