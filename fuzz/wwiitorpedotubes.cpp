// Torpedo tube and torpedo data computer blocks from saved games and from a
// host's state transfer: the block names its own kind of system. The reader
// must refuse what is broken (settings that are no numbers, a running depth
// above the least, a turn side that is neither, a size word that does not
// match, anything the gun weapon's or the director's block refuses) through
// its load result, leaving the system empty, without reading past the data
// or ending the program; what it accepts must save again alike and stand
// the crew's and the computer's work: settings, the fire check, the arcs,
// loading through the boat's queue, the fan and the gyro angle.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"
#include "wwii/WWIISAmmoStore.h"
#include "wwii/WWIISDirectorTorpedo.h"
#include "wwii/WWIISTorpedo.h"
#include "wwii/WWIISUnitOrdnance.h"
#include "wwii/WWIISWeaponTorpedo.h"

namespace {

// The boat (unit 3) of a war world carries what saved links may name: a
// store (system 1) of two kinds of torpedo and two tube sets (2 and 3) of
// director 6.
struct Boat
{
    explicit Boat(SUnit* unit)
    {
        g_pWorld->m_nFlags |= 0x10;
        WWIISAmmoStore* store = new WWIISAmmoStore(44, unit);
        for (int16_t kind = 1; kind <= 2; ++kind) {
            WWIISUnitOrdnance* running = new WWIISUnitOrdnance(UNIT_TYPE_ORDNANCE_TORPEDO, 0, "T", "T");
            running->m_afSpeeds[0] = 15.0f * kind;
            running->m_afRanges[0] = 5000.0f;
            running->m_afSpeeds[1] = 20.0f * kind;
            running->m_afRanges[1] = 3000.0f;
            running->m_fMaxYawRate = 0.16f;
            WWIISTorpedo* torpedo = new WWIISTorpedo(6, kind, "T", "T", running);
            g_pWorld->AddAmmoProto(torpedo);
            SAmmoStoreCell& c = store->m_aAmmoStoreCells[store->m_nNumAmmoStoreCells++];
            c.m_pAmmoProto = torpedo;
            c.m_nMagazineSize = 1;
            c.m_nCount = 6;
        }
        unit->AddSystem(store);
        for (int i = 0; i < 2; ++i) {
            WWIISWeaponTorpedo* w = new WWIISWeaponTorpedo(unit);
            w->m_nNumGuns = 4;
            w->m_nDirectorNumber = 6;
            w->AttachToNode(nullptr);
            w->SetAmmoStore(store);
            unit->AddSystem(w);
        }
    }
};

SSystem* Make(uint32_t type, SUnit* unit)
{
    SSystem* s = type == 42 ? static_cast<SSystem*>(new WWIISDirectorTorpedo()) : new WWIISWeaponTorpedo();
    s->m_uType = type;
    s->m_pUnit = unit;
    return s;
}

// Reads the block into a new system; null when it did not open.
SSystem* Read(const FuzzWorldSetup& setup, uint32_t type, SUnit* unit, const char* name, bool* refused)
{
    SSystem* s = Make(type, unit);
    const FuzzBlockRead read
        = FuzzLoad(setup.files, name, *s, FUZZ_READ_RESULT_AGREES | FUZZ_READ_REFUSAL_SAYS_WHY);
    if (!read.opened) {
        delete s;
        return nullptr;
    }
    *refused = read.refused;
    if (*refused) {
        if (type == 42)
            FuzzCheck(static_cast<SWeaponDirector*>(s)->m_aWeapons.empty());
        else
            FuzzCheck(static_cast<SWeapon*>(s)->GetNumGuns() == 0
                && static_cast<SWeapon*>(s)->GetAmmoStore() == nullptr);
    }
    return s;
}

void Release(SSystem* s)
{
    if (SWeaponDirector* d = dynamic_cast<SWeaponDirector*>(s)) {
        for (SWeapon* w : std::vector<SWeapon*>(d->m_aWeapons)) {
            d->RemoveWeapon(w);
            w->m_pDirector = nullptr;
        }
    }
    delete s;
}

void Exercise(SSystem* s)
{
    if (WWIISWeaponTorpedo* w = dynamic_cast<WWIISWeaponTorpedo*>(s)) {
        w->SetFiringSettings(3.0f, 21.0f, 0.4f);
        w->SetSpeedSetting(2);
        w->SetRunRange(2000.0f);
        w->SetTurnSide(false);
        FuzzCheck(w->GetDepth() >= 1.0f);
        w->CanFire(-1);
        w->CanFire(w->GetNumGuns());
        w->ClampToArcs(2.0f, 0.9f);
        w->GetRangeAtSpeed(20.0f);
        for (int tube = 0; tube < w->GetNumGuns(); ++tube) {
            w->GetMaxGyroAngle(tube);
            w->GetTimeToLoad(tube);
        }
        if (w->GetNumGuns() > 0) {
            w->LoadGun(0, (6u << 16) + 1, true);
            w->StartUnloading(w->GetNumGuns() - 1);
        }
        for (int step = 0; step < 8; ++step)
            w->UpdateReload(40.0f);
        FuzzCheck(w->GetReadyGuns() >= 0 && w->GetReadyGuns() <= w->GetNumGuns());
        for (const SGunStateCell& g : w->m_aGunStateCells)
            FuzzCheck(g.m_fLoad >= 0.0f && g.m_fLoad <= 1.0f);
        // The boat's queue is left as the boat had it.
        if (WWIISAmmoStore* store = dynamic_cast<WWIISAmmoStore*>(w->GetAmmoStore()))
            store->GetLoadQueue().Clear();
        return;
    }
    WWIISDirectorTorpedo* d = static_cast<WWIISDirectorTorpedo*>(s);
    d->ApplySettings();
    float gyro = 0.0f;
    d->ComputeGyroAngle(&gyro);
    d->SetSpeed(17.0f);
    d->m_fSpread = 0.05f;
    d->m_bSolutionChanged = true;
    d->TrackTarget(1.0f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("wwiitorpedotubes");
    static Boat boat(g_pWorld->GetUnit(2));
    SUnit* unit = g_pWorld->GetUnit(2);
    setup.Write("in.bin", data, size);
    // The block's own category and type: a director, else tubes.
    const uint32_t type = size > 1 && data[0] == SYSTEM_CAT_DIRECTOR && data[1] == 42 ? 42 : 32;
    bool refused = true;
    SSystem* system = Read(setup, type, unit, "in.bin", &refused);
    if (!system || refused) {
        Release(system);
        return 0;
    }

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
