// The weapon mount's state block: its ammunition kinds, guns, barrel,
// arcs, aim and projectiles in flight. Blocks from saved games and peers are
// checked before use; a damaged one is refused and leaves the mount empty.

#include "systems/SWeapon.h"

#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "scene/RObject.h"
#include "systems/SAmmoStore.h"
#include "systems/SProjectile.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// Both angle functions scale by this same value, so writing and reading stay inverse to each
// other.
constexpr float c_fTwoPi = 6.28318531f;
// Marks a gun that draws on no store cell. Real cell indexes must therefore stay below 255.
constexpr uint8_t c_uNoCell = 0xFF;
// Bytes of one gun in the block.
constexpr uint32_t c_uGunBytes = 2 + 1 + 1 + 4 + 4 + 4 + 4 + 1 + 4;

// Angles travel as signed 16-bit fractions of the circle.
int WriteAngle(PFile* file, float a)
{
    // A full circle maps to 32767, so one step is about 0.00019 rad. A quarter circle, 1.5708,
    // gives 8191.75, is stored as 8192 and reads back as about 1.57084. Angles beyond a full turn
    // are clamped, not wrapped, and a value that is not finite is stored as 0.
    const float x = std::isfinite(a) ? std::round(a / c_fTwoPi * 32767.0f) : 0.0f;
    const int16_t v = (int16_t)std::max(-32768.0f, std::min(32767.0f, x));
    return WriteBigEndian16(file, &v);
}

int ReadAngle(PFile* file, float* a)
{
    int16_t v = 0;
    const int n = ReadBigEndian16(file, &v);
    *a = (float)v / 32767.0f * c_fTwoPi;
    return n;
}

// Packs a load progress of 0 to 1 into one byte, clamping what lies outside. Half loaded gives
// 127.5, stored as 128, which LoadState turns back into about 0.502.
uint8_t ProgressByte(float x)
{
    const float c = std::isfinite(x) ? std::max(0.0f, std::min(1.0f, x)) : 0.0f;
    return (uint8_t)std::round(c * 255.0f);
}

// Saturates instead of wrapping: 70000 becomes 65535, where a plain cast would leave 4464.
// Negative values become 0.
uint16_t Clamp16(int32_t v)
{
    return (uint16_t)std::max(0, std::min(65535, v));
}

uint8_t ClampByte(int32_t v)
{
    return (uint8_t)std::max(0, std::min(255, v));
}

bool AllFinite(std::initializer_list<float> values)
{
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

int32_t TrackedUnitId(const SContact* c)
{
    return (c && c->m_pUnit) ? c->m_pUnit->GetID() : 0;
}

} // namespace

int SWeapon::Store(PFile* file)
{
    return StoreState(file);
}

// The layout is fixed by the order of these writes, and LoadState must read the same fields in the
// same widths. Parts of varying length are preceded by a count or a flag, and c_uGunBytes must
// follow any change to a gun's record.
int SWeapon::StoreState(PFile* file)
{
    int n = SSystem::Store(file);
    n += WriteBigEndian32(file, &m_uWeaponKind);
    n += WriteBigEndian32(file, (uint32_t)m_aAmmoInfo.size());
    for (SAmmoInfo* a : m_aAmmoInfo)
        n += a->Store(file);
    const uint16_t guns = Clamp16((int32_t)m_aGunStateCells.size());
    n += WriteBigEndian16(file, &guns);
    const uint16_t store = m_pAmmoStore ? m_pAmmoStore->GetNumber() : 0;
    n += WriteBigEndian16(file, &store);
    // Runs to the clamped count, not to the size of the list, so the records written match the
    // number announced.
    for (size_t i = 0; i < guns; ++i) {
        const SGunStateCell& g = m_aGunStateCells[i];
        const uint16_t rounds = Clamp16(g.m_nRounds);
        n += WriteBigEndian16(file, &rounds);
        n += WriteStateByte(file, ProgressByte(g.m_fLoad));
        n += WriteStateByte(file, (uint8_t)g.m_uState);
        n += WriteBigEndian32(file, &g.m_uAmmoId);
        n += WriteBigEndian32(file, &g.m_fTgtBearing);
        n += WriteBigEndian32(file, &g.m_fTgtElevation);
        n += WriteBigEndian32(file, TrackedUnitId(g.m_pTgtContact));
        uint8_t cell = c_uNoCell;
        if (g.m_pAmmoStoreCell && m_pAmmoStore) {
            // The pointer into the store's cell array is turned into an index by subtraction, so a
            // gun on the third cell writes 2. This holds only while the pointer lies within this
            // mount's own store, which the assertion checks.
            const ptrdiff_t j = g.m_pAmmoStoreCell - m_pAmmoStore->m_aAmmoStoreCells;
            KV_ASSERT(j >= 0 && j < MAX_AMMO_STORE_CELLS);
            cell = (uint8_t)j;
        }
        n += WriteStateByte(file, cell);
        n += WriteBigEndian32(file, &g.m_nBurstCount);
    }
    // The flag tells the loader whether a barrel's own block follows.
    n += WriteStateByte(file, m_pBarrel ? 1 : 0);
    if (m_pBarrel)
        n += m_pBarrel->Store(file);
    n += WriteStateByte(file, ClampByte(m_nPreloadCell));
    n += WriteStateByte(file, ClampByte(m_nGunClass));
    n += WriteStateByte(file, ClampByte(m_nReadyGuns));
    for (const float* f :
        { &m_fGunLoadRate, &m_fTgtBearing, &m_fTgtRange, &m_fTgtHeight, &m_fTgtCourse, &m_fTgtSpeed })
        n += WriteBigEndian32(file, f);
    for (float a : { m_fOrderedTrain, m_fTraversalRate, m_fOrderedElevation, m_fElevationRate, m_fTrainCentre,
             m_fTrainHalfArc })
        n += WriteAngle(file, a);
    // At least one arc is written even if the count is 0, because LoadState refuses a block with
    // fewer than one or more than MAX_WEAPON_FIRE_ARCS.
    const int arcs = std::max(1, std::min((int)m_nNumFireArcs, MAX_WEAPON_FIRE_ARCS));
    n += WriteStateByte(file, (uint8_t)arcs);
    for (int i = 0; i < arcs; ++i) {
        n += WriteAngle(file, m_afFireArcCentre[i]);
        n += WriteAngle(file, m_afFireArcHalfWidth[i]);
    }
    n += WriteAngle(file, m_fElevationCentre);
    n += WriteAngle(file, m_fElevationHalfRange);
    for (const float* f : { &m_fFiringRate, &m_fShotTimer, &m_fSalvoInterval, &m_fElevationError,
             &m_fTraversalError, &m_fFuseError, &m_fLastFireTime })
        n += WriteBigEndian32(file, f);
    n += WriteStateByte(file, ClampByte(m_nCurrentTube));
    n += WriteStateByte(file, ClampByte(m_nFiringGun));
    n += WriteStateByte(file, m_bSolutionChanged ? 1 : 0);
    const uint16_t flying = Clamp16((int32_t)m_aInFlight.size());
    n += WriteBigEndian16(file, &flying);
    for (size_t i = 0; i < flying; ++i) {
        // The type goes ahead of the projectile's own block, since the loader must create the
        // right kind of object before that object can read itself.
        n += WriteBigEndian32(file, m_aInFlight[i]->GetType());
        n += m_aInFlight[i]->Store(file);
    }
    n += WriteBigEndian16(file, &m_uShotsFired);
    n += WriteBigEndian16(file, &m_uHitCount);
    return WriteStateSize(file, n);
}

// Runs LoadState inside a scope that collects faults. On failure it strips the mount of its guns,
// projectiles, store and ammunition kinds and returns -1. The inner braces end the scope first, so
// that Find below looks for one belonging to a caller.
int SWeapon::Load(PFile* file)
{
    int n = 0;
    bool failed = false;
    {
        UStateReadScope scope(file);
        n = LoadState(file);
        if (scope.Failed()) {
            failed = true;
            LogPrintf("Weapon block refused: %s\n", scope.GetError());
        }
    }
    if (!failed)
        return n;
    // Nothing half-read stays: no guns, nothing in flight, no store.
    for (SProjectile* p : m_aInFlight)
        if (!p->IsExternallyOwned())
            delete p;
    // The entries were deleted just above or belong to someone else, so the list must not keep
    // their pointers.
    m_aInFlight.clear();
    m_aGunStateCells.clear();
    m_avMuzzleLocs.clear();
    m_nNumGuns = m_nReadyGuns = 0;
    m_nCurrentTube = m_nFiringGun = 0;
    m_pAmmoStore = nullptr;
    ClearAmmoInfo();
    // Passes the refusal on to an enclosing load, which would otherwise carry on after a damaged
    // block.
    if (UStateReadScope::Find(file))
        STATE_READ_FAULT(file, "damaged weapon block");
    return -1;
}

// Replaces the ammunition kinds with those in the block. On a fault it returns early with a partly
// filled list, which Load then clears.
int SWeapon::LoadAmmoInfo(PFile* file)
{
    uint32_t kinds = 0;
    int n = ReadBigEndian(file, &kinds);
    // Counts at least eight bytes for each kind, so 40 bytes left allow at most five. This keeps a
    // damaged count from driving a long run of allocations.
    if (kinds > StateBytesLeft(file) / 8) {
        STATE_READ_FAULT(file, "more ammunition kinds than the block holds");
        return n;
    }
    ClearAmmoInfo();
    for (uint32_t i = 0; i < kinds; ++i) {
        // The constructor reads the kind from the file and adds the bytes it took to n.
        SAmmoInfo* a = new SAmmoInfo(file, &n);
        // Listed before it is tested, so that the ClearAmmoInfo call in Load also reaches a kind
        // that is refused.
        m_aAmmoInfo.push_back(a);
        if (StateReadFailed(file) || !a->m_pProjectile) {
            STATE_READ_FAULT(file, "ammunition kind the world does not know");
            return n;
        }
    }
    m_nNumAmmoInfoCells = (int32_t)m_aAmmoInfo.size();
    return n;
}

// Reads what StoreState wrote, in the same order, and stops at the first fault. Counts are tested
// against the bytes left and indexes against the lists they point into before use. It does not
// undo its own work: fields already set stay set until Load clears the mount, so it should be
// called through Load.
int SWeapon::LoadState(PFile* file)
{
    int n = SSystem::Load(file);
    n += ReadBigEndian(file, &m_uWeaponKind);
    n += LoadAmmoInfo(file);
    if (StateReadFailed(file))
        return n;

    uint16_t guns = 0, store = 0;
    n += ReadBigEndian16(file, &guns);
    n += ReadBigEndian16(file, &store);
    // One gun takes 25 bytes, so 60 bytes left allow two guns and a count of three is refused
    // before any cells are allocated.
    if (guns > StateBytesLeft(file) / c_uGunBytes) {
        STATE_READ_FAULT(file, "more guns than the block holds");
        return n;
    }
    // Cleared first, so that store number 0, meaning none, does not leave the mount on its former
    // store.
    m_pAmmoStore = nullptr;
    if (store) {
        SSystem* s = m_pUnit ? m_pUnit->FindSystem(store) : nullptr;
        if (!s || s->GetCategory() != SYSTEM_CAT_AMMO) {
            STATE_READ_FAULT(file, "ammunition store that the unit does not have");
            return n;
        }
        m_pAmmoStore = static_cast<SAmmoStore*>(s);
    }
    // AllocateGunCells works from m_nNumGuns, so the count must be set first. ReadMuzzles follows
    // with counting off: it fills only the muzzle places that exist, and the number of guns stays
    // as the block gave it.
    m_nNumGuns = guns;
    AllocateGunCells();
    if (RObject* mount = m_pSubObject ? m_pSubObject->GetRenderObject() : nullptr)
        ReadMuzzles(mount->FindObject("barrel"), false);
    SPlot* plot = m_pUnit ? m_pUnit->GetPlot() : nullptr;
    // Limited by the store's own count as well as by the size of its array. Without a store it is
    // 0, so any cell byte other than c_uNoCell is refused below.
    const int cells = m_pAmmoStore ? std::min(m_pAmmoStore->m_nNumAmmoStoreCells, MAX_AMMO_STORE_CELLS) : 0;
    for (size_t i = 0; i < guns; ++i) {
        SGunStateCell& g = m_aGunStateCells[i];
        uint16_t rounds = 0;
        uint8_t progress = 0, flags = 0, cell = 0;
        int32_t contact = 0;
        n += ReadBigEndian16(file, &rounds);
        n += ReadStateByte(file, &progress);
        n += ReadStateByte(file, &flags);
        n += ReadBigEndian(file, &g.m_uAmmoId);
        n += ReadBigEndian(file, &g.m_fTgtBearing);
        n += ReadBigEndian(file, &g.m_fTgtElevation);
        n += ReadBigEndian(file, &contact);
        n += ReadStateByte(file, &cell);
        n += ReadBigEndian(file, &g.m_nBurstCount);
        // Checked for each gun before its values are used to look up contacts and cells.
        if (StateReadFailed(file))
            return n;
        if (!AllFinite({ g.m_fTgtBearing, g.m_fTgtElevation })) {
            STATE_READ_FAULT(file, "gun target that is not a number");
            return n;
        }
        g.m_nRounds = rounds;
        g.m_fLoad = progress / 255.0f;
        g.m_uState = flags;
        if (contact) {
            g.m_pTgtContact = plot ? plot->FindContactByUnitId(contact, 0) : nullptr;
            if (!g.m_pTgtContact) {
                STATE_READ_FAULT(file, "gun target that the plot does not hold");
                return n;
            }
        }
        if (cell != c_uNoCell) {
            if ((int)cell >= cells) {
                STATE_READ_FAULT(file, "store cell that the store does not have");
                return n;
            }
            // The index turns back into a pointer into the store's array, so the gun refers to
            // that store's cell and holds no copy.
            g.m_pAmmoStoreCell = &m_pAmmoStore->m_aAmmoStoreCells[cell];
        }
        // The loaded round itself is not in the block; it is looked up again from the ammunition
        // id, which needs a store.
        if (m_pAmmoStore)
            g.m_pLoaded = m_pAmmoStore->FindProtoById((int32_t)g.m_uAmmoId);
    }

    uint8_t barrel = 0;
    n += ReadStateByte(file, &barrel);
    if (barrel) {
        RObject* model = m_pSubObject ? m_pSubObject->GetRenderObject() : nullptr;
        // A mount without a model of its own falls back on the model of the whole unit to find its
        // barrel node.
        if (!model && m_pUnit && m_pUnit->GetPhysicsObject())
            model = m_pUnit->GetPhysicsObject()->GetRenderObject();
        // MakeBarrel first deletes any barrel the mount already has. The new one starts with no
        // offset and no pitch, and its own Load follows at once to read its saved state.
        MakeBarrel(RVector3(), 0.0f, FindBarrelNode(model));
        n += m_pBarrel->Load(file);
    }
    uint8_t preload = 0, gunClass = 0, ready = 0;
    n += ReadStateByte(file, &preload);
    n += ReadStateByte(file, &gunClass);
    n += ReadStateByte(file, &ready);
    m_nPreloadCell = preload;
    m_nGunClass = gunClass;
    // Never more ready guns than guns: a block claiming 5 on a mount of 3 gives 3.
    m_nReadyGuns = std::min<int32_t>(ready, guns);
    for (float* f :
        { &m_fGunLoadRate, &m_fTgtBearing, &m_fTgtRange, &m_fTgtHeight, &m_fTgtCourse, &m_fTgtSpeed })
        n += ReadBigEndian(file, f);
    for (float* a : { &m_fOrderedTrain, &m_fTraversalRate, &m_fOrderedElevation, &m_fElevationRate,
             &m_fTrainCentre, &m_fTrainHalfArc })
        n += ReadAngle(file, a);
    uint8_t arcs = 0;
    n += ReadStateByte(file, &arcs);
    // A mount has one or two fire arcs.
    if (arcs < 1 || arcs > MAX_WEAPON_FIRE_ARCS) {
        STATE_READ_FAULT(file, "fire arcs that a mount cannot have");
        return n;
    }
    // Only set once the count has passed the test, because it indexes both arc arrays in the loop
    // below.
    m_nNumFireArcs = arcs;
    for (int i = 0; i < arcs; ++i) {
        n += ReadAngle(file, &m_afFireArcCentre[i]);
        n += ReadAngle(file, &m_afFireArcHalfWidth[i]);
    }
    n += ReadAngle(file, &m_fElevationCentre);
    n += ReadAngle(file, &m_fElevationHalfRange);
    for (float* f : { &m_fFiringRate, &m_fShotTimer, &m_fSalvoInterval, &m_fElevationError,
             &m_fTraversalError, &m_fFuseError, &m_fLastFireTime })
        n += ReadBigEndian(file, f);
    uint8_t current = 0, firing = 0, changed = 0;
    n += ReadStateByte(file, &current);
    n += ReadStateByte(file, &firing);
    n += ReadStateByte(file, &changed);
    if (StateReadFailed(file))
        return n;
    // Angles cannot fail this way, as they come from whole numbers; only figures stored as raw
    // floats need the test.
    if (!AllFinite({ m_fGunLoadRate, m_fTgtBearing, m_fTgtRange, m_fTgtHeight, m_fTgtCourse, m_fTgtSpeed,
            m_fFiringRate, m_fShotTimer, m_fSalvoInterval, m_fElevationError, m_fTraversalError, m_fFuseError,
            m_fLastFireTime })) {
        STATE_READ_FAULT(file, "weapon figures that are not numbers");
        return n;
    }
    if (!IsGunLoadRate(m_fGunLoadRate)) {
        // A negative rate would unload the loading guns and never finish.
        STATE_READ_FAULT(file, "a gun load rate that no crew has");
        return n;
    }
    // Both indexes must be below the number of guns, so four guns allow 0 to 3. A mount without
    // guns has no valid index, and there both must be 0. The members are set only after this test.
    if ((guns && (current >= guns || firing >= guns)) || (!guns && (current || firing))) {
        STATE_READ_FAULT(file, "gun in turn that the mount does not have");
        return n;
    }
    m_nCurrentTube = current;
    m_nFiringGun = firing;
    m_bSolutionChanged = changed != 0;

    uint16_t flying = 0;
    n += ReadBigEndian16(file, &flying);
    // Each projectile takes at least the four bytes of its type, which bounds the count before
    // anything is created.
    if (flying > StateBytesLeft(file) / 4) {
        STATE_READ_FAULT(file, "more projectiles than the block holds");
        return n;
    }
    // Projectiles from before the load go first. Those owned elsewhere are only dropped from the
    // list, since deleting them here would leave their owner with a dead pointer.
    for (SProjectile* p : m_aInFlight)
        if (!p->IsExternallyOwned())
            delete p;
    m_aInFlight.clear();
    for (uint16_t i = 0; i < flying; ++i) {
        uint32_t type = 0;
        n += ReadBigEndian(file, &type);
        SProjectile* p = g_pWorld ? g_pWorld->CreateProjectile(type) : nullptr;
        if (!p) {
            STATE_READ_FAULT(file, "projectile of a kind the world does not make");
            return n;
        }
        p->m_pWeapon = this;
        // Listed before it reads itself, so that if its Load fails the cleanup in SWeapon::Load
        // finds it and deletes it.
        m_aInFlight.push_back(p);
        n += p->Load(file);
        if (StateReadFailed(file))
            return n;
    }
    n += ReadBigEndian16(file, &m_uShotsFired);
    n += ReadBigEndian16(file, &m_uHitCount);
    return STATE_READ_SIZE(file, n);
}
