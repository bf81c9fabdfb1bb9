// Weapon mount and director state blocks from saved games and from a host's
// state transfer: the block names its own kind of system; the reader must
// refuse what is broken through its load result, without reading past the
// data or ending the program; what it accepts must save again to the same
// bytes (but for a held angle's step) and work on the unit it was read for.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"
#include "systems/SAmmoStore.h"
#include "systems/SDirectorTorpedo.h"
#include "systems/SProjectile.h"
#include "systems/SWeapon2.h"
#include "world/SPlot.h"

namespace {

// The first unit carries what saved links may name: a store (system 1) with
// a round of each kind a mount fires, two tube sets (2 and 3) and a plot
// (4) holding the other two units.
struct Arsenal
{
    explicit Arsenal(SUnit* unit)
    {
        SAmmoStore* store = new SAmmoStore(44, unit);
        const uint32_t kinds[][2] = { { 3, 1 }, { 6, 1 }, { 9, 1 } };
        for (const auto& k : kinds) {
            SProjectile* p = new SProjectile(k[0], (int16_t)k[1]);
            p->m_fSpeed = k[0] == 3 ? 500.0f : 20.0f;
            g_pWorld->AddAmmoProto(p);
            SAmmoStoreCell& c = store->m_aAmmoStoreCells[store->m_nNumAmmoStoreCells++];
            c.m_pAmmoProto = p;
            c.m_nMagazineSize = 4;
            c.m_nCount = 1000;
        }
        unit->AddSystem(store);
        for (int i = 0; i < 2; ++i) {
            SWeapon2* w = new SWeapon2(32, unit);
            w->m_nNumGuns = 2;
            w->AttachToNode(nullptr);
            unit->AddSystem(w);
        }
        SPlot* plot = new SPlot(unit);
        unit->AddSystem(plot);
        unit->SetControlFlags(UNIT_CTRL_OWN_PLOT);
        plot->AddContact(g_pWorld->GetUnit(1));
        plot->AddContact(g_pWorld->GetUnit(2));
    }
};

// The system class the block says it holds: a mount or a director, else a turret.
uint32_t TypeOf(const uint8_t* data, size_t size)
{
    const uint32_t category = size > 0 ? data[0] : 0;
    const uint32_t type = size > 1 ? data[1] : 0;
    if (category == SYSTEM_CAT_WEAPON && type >= 30 && type <= 35)
        return type;
    if (category == SYSTEM_CAT_DIRECTOR && type >= 40 && type <= 43)
        return type;
    return 31;
}

// Reads the block into a new system of the type that belongs to the unit;
// null when it is refused.
SSystem* Read(const FuzzWorldSetup& setup, uint32_t type, SUnit* unit, const char* name, bool* refused)
{
    SSystem* s = SSystem::CreateByType(type);
    FuzzCheck(s != nullptr);
    s->m_pUnit = unit;
    const FuzzBlockRead read
        = FuzzLoad(setup.files, name, *s, FUZZ_READ_RESULT_AGREES | FUZZ_READ_REFUSAL_SAYS_WHY);
    if (!read.opened) {
        delete s;
        return nullptr;
    }
    *refused = read.refused;
    if (*refused) {
        // A refused block leaves the system of its own kind, and empty.
        FuzzCheck(s->GetType() == type);
        FuzzCheck((s->GetCategory() == SYSTEM_CAT_DIRECTOR) == (type >= 40));
        if (s->GetCategory() == SYSTEM_CAT_DIRECTOR)
            FuzzCheck(static_cast<SWeaponDirector*>(s)->m_aWeapons.empty());
        else
            FuzzCheck(static_cast<SWeapon*>(s)->GetNumGuns() == 0);
    }
    return s;
}

// A director read for the unit binds the unit's weapons; they go back free.
void Release(SSystem* s)
{
    if (s && s->GetCategory() == SYSTEM_CAT_DIRECTOR) {
        SWeaponDirector* d = static_cast<SWeaponDirector*>(s);
        for (SWeapon* w : std::vector<SWeapon*>(d->m_aWeapons)) {
            d->RemoveWeapon(w);
            w->m_pDirector = nullptr;
        }
    }
    delete s;
}

// What the unit asks of a mount and a director, short of firing.
void Exercise(SSystem* s)
{
    if (s->GetCategory() == SYSTEM_CAT_WEAPON) {
        SWeapon* w = static_cast<SWeapon*>(s);
        w->SetTrain(2.0f);
        w->SetElevation(0.3f);
        w->UpdateReload(1.0f);
        w->UpdateLaying(1.0f);
        w->CanFire(-1);
        w->AimAt(1.0f, 3000.0f, 5.0f, 0.5f, 8.0f);
        w->LoadGun(0, (3u << 16) + 1, true);
        w->CountLoadedRounds(0);
        w->CountStoredRounds(3);
        w->FindReadyGun((6u << 16) + 1);
        w->DropTarget(nullptr);
        w->ForgetTarget(g_pWorld->GetUnit(1));
        return;
    }
    SWeaponDirector* d = static_cast<SWeaponDirector*>(s);
    d->TrackTarget(1.0f);
    d->CanFire(-1);
    d->GetSolutionQuality();
    d->OrderSalvo(-1, 0.0f);
    d->m_dLastUpdate = -1e6;
    d->Update(1.0f);
    d->DropTarget(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("weaponblock");
    static Arsenal arsenal(g_pWorld->GetUnit(0));
    SUnit* unit = g_pWorld->GetUnit(0);
    setup.Write("in.bin", data, size);
    const uint32_t type = TypeOf(data, size);
    bool refused = true;
    SSystem* system = Read(setup, type, unit, "in.bin", &refused);
    if (!system || refused) {
        Release(system);
        return 0;
    }

    // What was accepted saves and loads to the same bytes, but for a held
    // angle of its body, which may lose a step.
    const std::vector<uint8_t> first = FuzzStore(setup.files, "first.bin", *system);
    setup.Write("again.bin", first.data(), first.size());
    SSystem* back = Read(setup, type, unit, "again.bin", &refused);
    FuzzCheck(back != nullptr && !refused);
    FuzzCheck(
        FuzzSavesAlike(first, FuzzStore(setup.files, "second.bin", *back), FuzzSystemHeldAngles(*back)));
    Release(back);

    Exercise(system);
    Release(system);
    return 0;
}
