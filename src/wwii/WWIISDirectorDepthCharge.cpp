// The depth-charge director: its weapons in rows, the attack settings, the
// patterns it fires row by row, and its saved block.
#include "wwii/WWIISDirectorDepthCharge.h"

#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "systems/SWeaponDepthCharge.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>

namespace {

// Both flags must be set for Update to do anything.
constexpr uint32_t c_uWorking = SYSTEM_FLAG_OPERATIONAL | SYSTEM_FLAG_ON;

// Where the weapon's mount stands on the ship (the centre without one).
RVector3 MountPlace(const SWeapon* weapon)
{
    const SObject* mount = weapon ? weapon->GetSubObject() : nullptr;
    return mount ? mount->GetLocalPosition() : RVector3();
}

// Finds the weapon by system number, so a copied director points at its own ship's weapons and not
// at the source's. The result is null when the unit has no system of that number or it is not a
// weapon; the category test is what makes the cast valid.
SWeapon* SameWeaponOf(SUnit* unit, const SWeapon* source)
{
    if (!unit || !source)
        return nullptr;
    SSystem* s = unit->FindSystem(source->GetNumber());
    return s && s->GetCategory() == SYSTEM_CAT_WEAPON ? static_cast<SWeapon*>(s) : nullptr;
}

} // namespace

WWIISDirectorDepthCharge::WWIISDirectorDepthCharge() = default;

WWIISDirectorDepthCharge::WWIISDirectorDepthCharge(uint32_t type, SUnit* unit, int32_t number)
    : SDirectorDepthCharge(type, unit, number)
{
}

WWIISDirectorDepthCharge::WWIISDirectorDepthCharge(const WWIISDirectorDepthCharge& source, SUnit* unit)
    : SDirectorDepthCharge(source, unit)
    , m_nRowCount(source.m_nRowCount)
    , m_nRowCursor(source.m_nRowCursor)
    , m_fThrowRange(source.m_fThrowRange)
    , m_fDepth(source.m_fDepth)
{
    for (int i = 0; i < ROWS; ++i) {
        m_apPort[i] = SameWeaponOf(unit, source.m_apPort[i]);
        m_apStarboard[i] = SameWeaponOf(unit, source.m_apStarboard[i]);
    }
}

// ---- Rows -------------------------------------------------------------------------

void WWIISDirectorDepthCharge::Insert(SWeapon* table[ROWS], SWeapon* weapon)
{
    // Keeps the table sorted from the largest z down, without gaps. With 10 and -20 in place, a
    // weapon at 5 goes between them. Equal places keep their order of arrival, and a weapon that
    // belongs behind a full table is not entered.
    const float z = MountPlace(weapon).z;
    for (int i = 0; i < ROWS; ++i) {
        if (!table[i]) {
            table[i] = weapon;
            return;
        }
        if (MountPlace(table[i]).z < z) {
            // The weapon in the last place falls out.
            for (int j = ROWS - 1; j > i; --j)
                table[j] = table[j - 1];
            table[i] = weapon;
            return;
        }
    }
}

void WWIISDirectorDepthCharge::ArrangeWeapons()
{
    std::fill(std::begin(m_apPort), std::end(m_apPort), nullptr);
    std::fill(std::begin(m_apStarboard), std::end(m_apStarboard), nullptr);
    // A weapon exactly on the centre line, at x = 0, counts as starboard.
    for (SWeapon* w : m_aWeapons)
        Insert(MountPlace(w).x < 0.0f ? m_apPort : m_apStarboard, w);
    m_nRowCount = 0;
    // Both tables fill from place 0, so the count is the length of the longer one and the rows in
    // use are 0 to count - 1. Three port and two starboard weapons give three rows.
    for (int i = 0; i < ROWS; ++i)
        if (m_apPort[i] || m_apStarboard[i])
            ++m_nRowCount;
    m_nRowCursor = 0;
}

int WWIISDirectorDepthCharge::ReadyRounds(SWeapon* weapon)
{
    return weapon && weapon->CanFire(-1) ? weapon->CountLoadedRounds(0) : 0;
}

int WWIISDirectorDepthCharge::GetReadyRounds()
{
    int sum = 0;
    // Both sides of a row fire together, so a row is good for as many salvos as its fuller side
    // has rounds. Rows holding 2 and 3, then 1 and 0, give 3 + 1 = 4.
    for (int i = 0; i < ROWS; ++i)
        sum += std::max(ReadyRounds(m_apPort[i]), ReadyRounds(m_apStarboard[i]));
    return sum;
}

bool WWIISDirectorDepthCharge::CanFire(int count)
{
    const int n = GetReadyRounds();
    // A negative count asks whether there is anything to fire at all; a count of zero is refused.
    if (count < 0)
        return n >= 1;
    return count >= 1 && n >= count;
}

// ---- Orders -----------------------------------------------------------------------

void WWIISDirectorDepthCharge::OrderSalvo(int rows, float interval)
{
    m_fSalvoInterval = interval;
    const int n = GetReadyRounds();
    if (n <= 0)
        return;
    // With 3 ready, an order for 5 or for -1 becomes 3. An order for 0 is taken as it stands and
    // ends a pattern still running. Nothing fires here: Update lets the rows go one by one.
    m_nSalvoRemaining = (rows >= 0 && rows <= n) ? rows : n;
    SetFlags(SYSTEM_FLAG_ON);
}

void WWIISDirectorDepthCharge::SetAttackSettings(float depth, float throwRange)
{
    SetFlags(SYSTEM_FLAG_ON);
    m_fDepth = depth > MIN_DEPTH ? depth : MIN_DEPTH;
    m_fThrowRange = throwRange;
    for (SWeapon* w : m_aWeapons)
        if (w->GetType() == SWeaponDepthCharge::SYSTEM_TYPE)
            if (SWeaponDepthCharge* charges = dynamic_cast<SWeaponDepthCharge*>(w))
                charges->SetAttackSettings(depth, throwRange);
    // Update adds to this time, so tracking is timed afresh from the new settings.
    m_fTrackingTime = 0.0f;
    SetDeadReckoning(true);
}

bool WWIISDirectorDepthCharge::FireNextRow()
{
    if (m_nRowCount <= 0)
        return false;
    // After the last row has fired the cursor equals the row count, and here it returns to the
    // first.
    if (m_nRowCursor >= m_nRowCount || m_nRowCursor < 0)
        m_nRowCursor = 0;
    // Each row is tried at most once, from the cursor round. With three rows, the cursor at 2 and
    // row 2 empty, row 0 fires next and the cursor moves to 1.
    for (int k = 0; k < m_nRowCount; ++k) {
        const int r = (m_nRowCursor + k) % m_nRowCount;
        bool fired = false;
        for (SWeapon* w : { m_apPort[r], m_apStarboard[r] })
            if (w && w->CanFire(-1)) {
                w->FireSalvo(-1, 0.0f);
                fired = true;
            }
        if (!fired)
            continue;
        // Counts rows, not charges: one is taken off whether one side fired or both.
        --m_nSalvoRemaining;
        // The clock restarts only while rows remain. After the last row it runs on past ROW_GAP,
        // so the first row of a later order need not wait out that gap.
        if (m_nSalvoRemaining > 0)
            m_fTimeSinceSalvoShot = 0.0f;
        m_nRowCursor = r + 1;
        return true;
    }
    // The remaining count is untouched, so Update tries again at its next step until a weapon is
    // ready.
    return false;
}

void WWIISDirectorDepthCharge::Update(float)
{
    if ((m_uFlags & c_uWorking) != c_uWorking)
        return;
    const double now = g_pWorld ? g_pWorld->GetTime() : 0.0;
    const float e = (float)(now - m_dLastUpdate);
    m_dLastUpdate = now;
    m_fTimeSinceSalvoShot += e;
    m_fTrackingTime += e;
    // The longer of the two waits decides: an interval of 0.1 still gives 0.3 s, and one of 2
    // gives 2 s. At most one row goes per update, so long steps stretch a pattern.
    if (m_nSalvoRemaining > 0 && m_fTimeSinceSalvoShot > ROW_GAP && m_fTimeSinceSalvoShot > m_fSalvoInterval)
        FireNextRow();
    TrackTarget(e);
}

// ---- State block --------------------------------------------------------------------

int WWIISDirectorDepthCharge::Store(PFile* file)
{
    int n = StoreState(file);
    // Throw range before depth; Load reads them in this order.
    n += WriteBigEndian32(file, &m_fThrowRange);
    n += WriteBigEndian32(file, &m_fDepth);
    return WriteStateSize(file, n);
}

int WWIISDirectorDepthCharge::Load(PFile* file)
{
    int n = 0;
    float throwRange = 0.0f, depth = 0.0f;
    bool failed = false;
    {
        UStateReadScope scope(file);
        n = LoadState(file);
        if (!scope.Failed()) {
            n += ReadBigEndian(file, &throwRange);
            n += ReadBigEndian(file, &depth);
            if (!scope.Failed() && !(std::isfinite(throwRange) && std::isfinite(depth)))
                STATE_READ_FAULT(file, "depth-charge settings that are not numbers");
            n = STATE_READ_SIZE(file, n);
        }
        if (scope.Failed()) {
            failed = true;
            LogPrintf("Depth-charge director block refused: %s\n", scope.GetError());
        }
    }
    if (failed) {
        // With empty tables and no rows, GetReadyRounds gives 0 and FireNextRow returns at once,
        // so a refused block leaves nothing to fire until ArrangeWeapons runs.
        std::fill(std::begin(m_apPort), std::end(m_apPort), nullptr);
        std::fill(std::begin(m_apStarboard), std::end(m_apStarboard), nullptr);
        m_nRowCount = m_nRowCursor = 0;
        return RefuseLoaded(file, "damaged depth-charge director block");
    }
    // The settings are taken over only once the whole block has been accepted.
    m_fThrowRange = throwRange;
    m_fDepth = depth;
    // The rows are built again when the ship is set up.
    m_nRowCursor = 0;
    return n;
}
