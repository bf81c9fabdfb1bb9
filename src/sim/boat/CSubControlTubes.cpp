// The boat's torpedo tubes: the tube records, the stock of the bow and stern
// rooms and of the deck containers, the torpedoes being struck below, the
// torpedo data computer's settings and one track per running torpedo.

#include "sim/boat/CSubControl.h"

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "scene/RObject.h"
#include "sim/msglog/CMsgLog.h"
#include "systems/SAmmoStore.h"
#include "systems/SDirectorTorpedo.h"
#include "systems/SProjectile.h"
#include "systems/SWeapon.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"
#include "wwii/WWIISCodes.h"
#include "wwii/WWIISUnitOrdnance.h"
#include "wwii/WWIISUnitVessel.h"
#include "wwii/WWIISWeaponTorpedo.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float c_fPi = 3.14159265f;
constexpr float c_fTwoPi = 6.28318531f;
// Weapon kinds and directors are numbered apart: this 6 is compared with m_uWeaponKind, the next
// one goes to FindDirector.
constexpr uint32_t c_uTubeWeaponKind = 6;
constexpr int32_t c_nTorpedoDirector = 6;
// Knots to metres a second, and the crew's rough way back.
constexpr float c_fKnotsToMs = 0.5556f;
constexpr float c_fMsToKnots = 1.8f;

// Brings an angle in radians into one positive turn. fmod keeps the sign, so -1 stays -1 and then
// becomes about 5.28. A non-finite angle gives 0.
float WrapFullTurn(float a)
{
    if (!std::isfinite(a))
        return 0.0f;
    a = std::fmod(a, c_fTwoPi);
    return a < 0.0f ? a + c_fTwoPi : a;
}

// Degrees in (-180, 180].
float WrapHalfTurnDegrees(float degrees)
{
    // fmod leaves less than one full turn either way, so one correction is enough: 350 becomes
    // -10, -190 becomes 170, and -180 becomes 180.
    degrees = std::fmod(degrees, 360.0f);
    if (degrees > 180.0f)
        degrees -= 360.0f;
    else if (degrees <= -180.0f)
        degrees += 360.0f;
    return degrees;
}

bool HoldsTorpedoes(const SAmmoStoreCell& cell)
{
    return cell.m_pAmmoProto != nullptr && IsTorpedoProjectileType(cell.GetProtoType());
}

int32_t CellCount(const SAmmoStore* store)
{
    // Held within the array size so that loops can index the cells with it; no store counts as no
    // cells.
    return store != nullptr ? std::clamp(store->m_nNumAmmoStoreCells, 0, MAX_AMMO_STORE_CELLS) : 0;
}

// The load a tube holds: loaded only with its round in it and full.
bool IsGunLoaded(const SGunStateCell& g)
{
    return g.m_fLoad >= 1.0f && g.m_nRounds > 0 && g.m_pLoaded != nullptr;
}

// A tube set takes a round from its store as it starts loading when it
// counts its ammunition.
bool CountsTorpedoes(const SWeapon& weapon)
{
    return (weapon.GetFlags() & WEAPON_FLAG_COUNT_AMMO) && g_pWorld != nullptr
        && g_pWorld->IsFeatureEnabled(weapon.GetUnit(), WORLD_FEATURE_LIMITED_AMMO);
}

// The draught of a unit from its model: minus the lowest point of its box.
float UnitDraught(const SUnit* unit)
{
    const RObject* model = SSystem::ModelOf(unit);
    if (model == nullptr)
        return 0.0f;
    float box[6] = { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    model->GetBoundingBox(box);
    // A lowest point of -4.5 gives a draught of 4.5. A box wholly above zero, or one that is not
    // finite, gives 0.
    return std::isfinite(box[2]) ? std::max(0.0f, -box[2]) : 0.0f;
}

// The highest range-speed setting a torpedo offers (its list ends at the
// first speed of 0).
int32_t TopSpeedIndex(const WWIISUnitOrdnance* unit)
{
    // Index 0 is taken for granted and the search starts at 1: speeds of 30, 40 and 0 give 1. No
    // unit also gives 0.
    int32_t top = 0;
    for (int i = 1; unit != nullptr && i < WWIISUnitOrdnance::eMAX_RANGESPEEDS && unit->m_afSpeeds[i] != 0.0f;
         ++i)
        top = i;
    return top;
}

// Where a tube set points on the boat: the middle of its first fire arc,
// wrapped into [0, 2 pi).
float MountHeading(const SWeapon& weapon)
{
    const float a = WrapFullTurn(weapon.m_afFireArcCentre[0]);
    // Angles a hair either side of straight ahead become exactly 0, which lets SetupTubes tell bow
    // from stern with a plain comparison.
    return a < 1e-4f || a > c_fTwoPi - 1e-4f ? 0.0f : a;
}

} // namespace

// ---- Torpedo kinds ------------------------------------------------------------------------

int32_t CSubControl::GetTorpedoKind(const SProjectile* prototype)
{
    // No path returns 0, which leaves 0 free to mean no torpedo in the tube records and any kind
    // in the stock counts.
    if (prototype == nullptr)
        return 1;
    // The kind is keyed on the prototype's unit id; prototypes read from the
    // ammunition files have no unit id of their own (units get theirs when
    // they enter the world), and their files give that number as the
    // ammunition's SubType.
    const SUnit* unit = prototype->GetOrdnanceUnit();
    const int32_t id = unit != nullptr && unit->GetID() != 0 ? unit->GetID() : prototype->GetSubtype();
    switch (id) {
    case 10011:
        return 4;
    case 10020:
        return 2;
    case 10030:
        return 3;
    case 10031:
        return 6;
    case 10032:
        return 7;
    case 10033:
        return 5;
    case 10050:
        return 8;
    default:
        return 1;
    }
}

// ---- Set-up -------------------------------------------------------------------------------

void CSubControl::SetupTubes()
{
    // Everything is cleared before the test for a unit, so a boat control without one ends up with
    // no tubes. The steps below build on one another: tube records, room sizes, deck store, stock,
    // tube states, reload kinds, and last the stock the boat sailed with.
    m_nTubes = 0;
    m_nFirstAftTube = -1;
    m_nSelTube = 0;
    m_pForwardStore = m_pAftStore = m_pExternalStore = nullptr;
    m_nTransfers = 0;
    m_nTracks = 0;
    m_nTrackSerial = 0;
    m_pTorpedoDir = m_pUnit != nullptr
        ? dynamic_cast<SDirectorTorpedo*>(m_pUnit->FindDirector(c_nTorpedoDirector))
        : nullptr;
    if (m_pUnit == nullptr)
        return;

    // Bow tubes (mounted along the heading) first, then the stern tubes.
    for (int pass = 0; pass < 2; ++pass) {
        // Two passes over the same list put the bow tubes at the low indices and the stern tubes
        // from m_nFirstAftTube on. SelectNextTube relies on these two unbroken blocks.
        for (SSystem* s = m_pUnit->m_pWeapons; s != nullptr; s = s->GetNext()) {
            SWeapon* weapon = dynamic_cast<SWeapon*>(s);
            if (weapon == nullptr || weapon->m_uWeaponKind != c_uTubeWeaponKind)
                continue;
            const bool forward = MountHeading(*weapon) == 0.0f;
            if (forward != (pass == 0))
                continue;
            // The bow room is the store of the first bow tube set found; later sets do not change
            // it.
            if (pass == 0 && m_pForwardStore == nullptr)
                m_pForwardStore = weapon->GetAmmoStore();
            if (pass == 1 && m_nFirstAftTube == -1 && m_nTubes < SUB_MAX_TUBES) {
                m_nFirstAftTube = m_nTubes;
                m_pAftStore = weapon->GetAmmoStore();
            }
            // A tube set fixed in the hull points where it is mounted: the
            // stern tube astern, so that its torpedo leaves along its axis.
            if (weapon->m_fTraversalRate <= 0.0f) {
                weapon->DriveTrain(weapon->m_afFireArcCentre[0]);
                weapon->ClearFlags(WEAPON_FLAG_TRAINING);
            }
            for (int gun = 0; gun < weapon->GetNumGuns(); ++gun) {
                if (m_nTubes >= SUB_MAX_TUBES) {
                    LogPrintf("Boat control: %s has more than %d torpedo tubes; the rest are not used\n",
                        m_pUnit->GetName(), SUB_MAX_TUBES);
                    break;
                }
                STube& t = m_aTubes[m_nTubes++];
                t = STube();
                t.pWeapon = weapon;
                t.nGun = gun;
            }
        }
    }
    m_nTubeCnt = m_nTubes;

    // A room holds what its cells hold at set-up and one more: cells of 3 and 2 give 6. The extra
    // place lets a tube be unloaded while the racks are still full. No store gives 0.
    auto capacity = [](const SAmmoStore* store) {
        if (store == nullptr)
            return 0;
        int32_t sum = 0;
        for (int i = 0; i < CellCount(store); ++i)
            sum += std::max(0, store->m_aAmmoStoreCells[i].m_nCount);
        return sum + 1;
    };
    m_aRoomCapacity[0] = capacity(m_pForwardStore);
    m_aRoomCapacity[1] = capacity(m_pAftStore);

    // The deck containers are the first store that feeds neither room and has torpedoes in its
    // first cell. The search ends with the first match.
    for (SSystem* s = m_pUnit->m_pAmmoStores; s != nullptr && m_pExternalStore == nullptr; s = s->GetNext()) {
        SAmmoStore* store = dynamic_cast<SAmmoStore*>(s);
        if (store == nullptr || store == m_pForwardStore || store == m_pAftStore || CellCount(store) == 0)
            continue;
        if (HoldsTorpedoes(store->m_aAmmoStoreCells[0]))
            m_pExternalStore = store;
    }
    // Must come before the tube states, as RefreshTubeState looks at the stock to tell an empty
    // tube from one with nothing to load.
    RefreshStock();

    for (int32_t i = 0; i < m_nTubes; ++i) {
        STube& t = m_aTubes[i];
        const SGunStateCell& g = t.pWeapon->m_aGunStateCells[(size_t)t.nGun];
        t.nState = TUBE_LOADED;
        t.nKind = IsGunLoaded(g) ? GetTorpedoKind(g.m_pLoaded) : 0;
        // At first a tube is to be reloaded with the kind it holds; ValidateReloadKinds below
        // changes that where the room has none.
        t.nReloadKind = t.nKind;
        t.fLoadProgress = 0.0f;
        if (STorpedoSettings* settings = t.pWeapon->GetTorpedoSettings())
            t.fDepth = settings->fDepth;
        // TubeOrdnance answers only for a loaded tube, so m_pLoaded can be used inside this
        // branch.
        if (const WWIISUnitOrdnance* unit = TubeOrdnance(i)) {
            t.nSpeedIndex = unit->FindNearestRangeSpeed(g.m_pLoaded->m_fSpeed);
            t.nTopSpeedIndex = TopSpeedIndex(unit);
        }
        RefreshTubeState(i);
    }
    // PassTubeToDirector does not check its index, so there must be at least one tube.
    if (m_nTubes > 0)
        PassTubeToDirector(0);

    ValidateReloadKinds();
    // AddResupplyTorpedo fills the cells up to these counts, so they must be taken before anything
    // is loaded, fired or moved.
    for (int i = 0; i < 3; ++i)
        m_aInitialStock[i] = m_aStock[i];

    m_bTdcAutomatic = true;
    m_bTdcManualPending = false;
    m_bTdcAutoTrack = false;
    m_bTdcAutoSetup = true;
    m_bSolutionReport = false;
    m_fTdcBearing = m_fTdcHeading = m_fTdcRange = m_fTdcSpeed = 0.0f;
    m_fGyroOffset = 0.0f;
    m_pTdcTarget = nullptr;
}

// ---- Tube records -------------------------------------------------------------------------

SWeapon* CSubControl::GetTubeWeapon(int32_t tube) const
{
    return tube >= 0 && tube < m_nTubes ? m_aTubes[tube].pWeapon : nullptr;
}

// Null for an index out of range, for a tube that is not fully loaded, and for a round whose unit
// is of another type.
WWIISUnitOrdnance* CSubControl::TubeOrdnance(int32_t tube) const
{
    SWeapon* weapon = GetTubeWeapon(tube);
    if (weapon == nullptr)
        return nullptr;
    const SGunStateCell& g = weapon->m_aGunStateCells[(size_t)m_aTubes[tube].nGun];
    return IsGunLoaded(g) ? dynamic_cast<WWIISUnitOrdnance*>(g.m_pLoaded->GetOrdnanceUnit()) : nullptr;
}

// Works out the state from the weapon itself. The order of the tests decides: damage hides
// everything else, and a load in motion comes before a finished one. The index is not checked, so
// the caller must do it.
void CSubControl::RefreshTubeState(int32_t tube)
{
    STube& t = m_aTubes[tube];
    const SGunStateCell& g = t.pWeapon->m_aGunStateCells[(size_t)t.nGun];
    if (t.pWeapon->GetCondition() < 1.0f)
        t.nState = TUBE_DAMAGED;
    else if (g.m_uState & GUN_STATE_UNLOADING)
        t.nState = TUBE_UNLOADING;
    else if (g.m_uState & GUN_STATE_LOADING)
        t.nState = TUBE_LOADING;
    else if (IsGunLoaded(g))
        t.nState = TUBE_LOADED;
    else
        t.nState = GetStockList(RoomOf(tube)).nCnt > 0 ? TUBE_EMPTY : TUBE_NOTHING_TO_LOAD;
}

int32_t CSubControl::GetTubeState(int32_t tube)
{
    if (tube < 0 || tube >= m_nTubes)
        return TUBE_NOTHING_TO_LOAD;
    // Refreshed on each request, so the answer is current even between two runs of UpdateTubes.
    RefreshTubeState(tube);
    return m_aTubes[tube].nState;
}

int32_t CSubControl::GetTubeTorpedoKind(int32_t tube) const
{
    // The kind is the one last stored by loading or by UpdateTubes; it is not worked out anew
    // here.
    return tube >= 0 && tube < m_nTubes ? m_aTubes[tube].nKind : 0;
}

float CSubControl::GetTubeDepth(int32_t tube) const
{
    return tube >= 0 && tube < m_nTubes ? m_aTubes[tube].fDepth : 0.0f;
}

int32_t CSubControl::GetTubeSpeedIndex(int32_t tube) const
{
    return tube >= 0 && tube < m_nTubes ? m_aTubes[tube].nSpeedIndex : 0;
}

int32_t CSubControl::GetTubeTopSpeedIndex(int32_t tube) const
{
    return tube >= 0 && tube < m_nTubes ? m_aTubes[tube].nTopSpeedIndex : 0;
}

float CSubControl::GetTubeLoadProgress(int32_t tube) const
{
    return tube >= 0 && tube < m_nTubes ? m_aTubes[tube].fLoadProgress : 0.0f;
}

float CSubControl::GetTubeLoadTimeLeft(int32_t tube) const
{
    const auto* weapon = dynamic_cast<const SWeapon2*>(GetTubeWeapon(tube));
    if (weapon == nullptr)
        return 0.0f;
    const SGunStateCell& g = weapon->m_aGunStateCells[(size_t)m_aTubes[tube].nGun];
    const float rate = weapon->GetReloadRate();
    if (rate <= 0.0f)
        return 0.0f;
    // The load runs from 0 to 1 and an unload brings it back down. At a rate of 0.01 and a load of
    // 0.25, unloading has 25 left and loading 75.
    if (g.m_uState & GUN_STATE_UNLOADING)
        return g.m_fLoad / rate;
    if (g.m_uState & GUN_STATE_LOADING)
        return (1.0f - g.m_fLoad) / rate;
    return 0.0f;
}

float CSubControl::GetTubeRunRange(int32_t tube) const
{
    return tube >= 0 && tube < m_nTubes ? m_aTubes[tube].fRunRange : 0.0f;
}

float CSubControl::GetTubePatternLength(int32_t tube) const
{
    return tube >= 0 && tube < m_nTubes ? m_aTubes[tube].fPatternLeg : 0.0f;
}

bool CSubControl::GetTubeTurnSide(int32_t tube) const
{
    return tube >= 0 && tube < m_nTubes && m_aTubes[tube].bTurnSide;
}

float CSubControl::GetTorpedoRangeSpeed(int32_t tube, int32_t i) const
{
    // A bad speed index is treated as a fatal error, while a bad tube number below just reads 0.
    // Callers therefore clamp the index first.
    if (i < 0 || i >= WWIISUnitOrdnance::eMAX_RANGESPEEDS)
        FatalError(-1, "i<0 || i>=eMAX_RANGESPEEDS", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    SWeapon* weapon = GetTubeWeapon(tube);
    if (weapon == nullptr)
        return 0.0f;
    const SGunStateCell& g = weapon->m_aGunStateCells[(size_t)m_aTubes[tube].nGun];
    // Tested apart from TubeOrdnance, so that an ordinary empty tube does not write the log line
    // below.
    if (!IsGunLoaded(g))
        return 0.0f;
    const WWIISUnitOrdnance* unit = TubeOrdnance(tube);
    if (unit == nullptr) {
        // A torpedo kind of a damaged file: the crew cannot set it running.
        LogPrintf("Torpedo %s in tube %d has no running figures; its speed reads 0\n", g.m_pLoaded->GetName(),
            tube + 1);
        return 0.0f;
    }
    return unit->GetSpeed(i);
}

// The gun is compared too, because one weapon can hold several tubes. Gives -1 when the pair is
// not in the records.
int32_t CSubControl::FindTubeByWeapon(const SWeapon* weapon, int32_t gun) const
{
    for (int32_t i = 0; i < m_nTubes; ++i)
        if (m_aTubes[i].pWeapon == weapon && m_aTubes[i].nGun == gun)
            return i;
    return -1;
}

bool CSubControl::IsOutOfTorpedoes()
{
    // Covers both rooms and the deck containers, so torpedoes still stowed on deck keep the boat
    // from counting as out.
    for (const SStockList& list : m_aStock)
        if (list.nCnt > 0)
            return false;
    for (int32_t i = 0; i < m_nTubes; ++i) {
        const int32_t state = GetTubeState(i);
        // A round on its way in or out of a tube may be in neither the racks nor the tube, so
        // these states count as a torpedo still aboard.
        if (state == TUBE_LOADED || state == TUBE_LOADING || state == TUBE_UNLOADING)
            return false;
    }
    return true;
}

// ---- Selection ----------------------------------------------------------------------------

void CSubControl::PassTubeToDirector(int32_t tube)
{
    STube& t = m_aTubes[tube];
    // Set even without a director, since the weapon needs to know its tube in any case.
    t.pWeapon->m_nCurrentTube = t.nGun;
    if (m_pTorpedoDir == nullptr)
        return;
    m_pTorpedoDir->SelectWeapon(t.pWeapon);
    // The clamp keeps the index within what GetTorpedoRangeSpeed accepts.
    const float speed = GetTorpedoRangeSpeed(tube, std::clamp(t.nSpeedIndex, 0, 2));
    // An empty tube leaves the computer on the speed it had.
    if (speed > 0.0f)
        m_pTorpedoDir->SetTorpedoSpeed(speed);
    // Run range, leg and turn side go over only for pattern torpedoes; for other kinds the
    // director keeps what it had.
    if (IsPatternKind(t.nKind)) {
        m_pTorpedoDir->SetRunRange(t.fRunRange);
        m_pTorpedoDir->SetPatternLength(t.fPatternLeg);
        m_pTorpedoDir->SetTurnSide(t.bTurnSide ? 1 : 0);
    }
}

// Either has the good solution called out a moment later, or sets m_bSolutionReport so that
// UpdateSolutionReport calls it once it becomes good.
void CSubControl::ReportSolutionOnSelect()
{
    if (GetSolutionQuality() > 0.99f) {
        VoiceAt(Now() + 1.0f, 39, 46);
        m_bSolutionReport = false;
    } else {
        m_bSolutionReport = true;
    }
}

bool CSubControl::SelectTube(int32_t tube)
{
    const int32_t old = m_nSelTube;
    m_nSelTube = tube;
    Send(SUB_MSG_TUBE_SELECTED, tube);
    // An index out of range is accepted and stands for no tube selected; it is stored and
    // announced, but nothing goes to the director.
    if (tube < 0 || tube >= m_nTubes)
        return true;
    PassTubeToDirector(tube);
    const int32_t state = GetTubeState(tube);
    // The crew says that the tube is not ready, except when the player picks the same tube again
    // while it loads.
    if ((state == TUBE_EMPTY || state == TUBE_LOADING || state == TUBE_UNLOADING)
        && !(old == tube && state == TUBE_LOADING))
        VoiceAt(Now() + 1.0f, 39, 19);
    if (state != TUBE_NOTHING_TO_LOAD && m_bTdcAutoTrack)
        ReportSolutionOnSelect();
    return true;
}

void CSubControl::SelectNextTube(bool sameRoom)
{
    if (IsBoatLost() || m_nTubes == 0)
        return;
    // Tubes are searched in a ring. With five tubes and the first stern tube at 4, a bow tube
    // gives first 0 and count 4, so tube 3 is followed by tube 0. Without sameRoom the ring takes
    // in all five.
    int32_t first = 0, count = m_nTubes;
    if (sameRoom && m_nFirstAftTube >= 1) {
        if (IsAftTube(m_nSelTube)) {
            first = m_nFirstAftTube;
            count = m_nTubes - m_nFirstAftTube;
        } else {
            count = m_nFirstAftTube;
        }
    }
    // A selection outside the ring is moved to its nearest end, so the search also works when no
    // tube is selected.
    const int32_t at = std::clamp(m_nSelTube, first, first + count - 1) - first;
    int32_t reached = m_nSelTube;
    // The last step comes back to the starting tube, so if no tube in the ring is loaded the
    // selection ends where the search began.
    for (int32_t step = 1; step <= count; ++step) {
        reached = first + (at + step) % count;
        if (GetTubeState(reached) == TUBE_LOADED)
            break;
    }
    SelectTube(reached);
}

// ---- Firing, unloading and loading --------------------------------------------------------

void CSubControl::FireTorpedo()
{
    if (IsBoatLost() || m_nTimeCompression == 0)
        return;
    const WWIISUnitVessel* vessel = dynamic_cast<const WWIISUnitVessel*>(m_pUnit);
    if (vessel != nullptr && GetReferenceDepth() > vessel->m_fMaxTorpedoLaunchDepth) {
        Voice(39, 37);
        return;
    }
    const int32_t tube = m_nSelTube;
    if (tube < 0 || tube >= m_nTubes)
        return;
    const int32_t number = tube + 1;
    const int32_t state = GetTubeState(tube);
    if (state == TUBE_DAMAGED) {
        Voice(39, 23);
        if (g_pMsgLog != nullptr)
            g_pMsgLog->AddCanned(196, number);
        return;
    }
    if (state != TUBE_LOADED) {
        Voice(39, 19);
        if (g_pMsgLog != nullptr)
            g_pMsgLog->AddCanned(197, number);
        return;
    }

    STube& t = m_aTubes[tube];
    SWeapon* weapon = t.pWeapon;
    // FireSalvo below gets no tube number, so the current tube has to be set before the settings
    // are written and the shot is ordered.
    weapon->m_nCurrentTube = t.nGun;
    float gyro = 0.0f;
    // In manual mode the dialled solution always counts as aimed. In automatic mode the director
    // must hold a target.
    const bool aimed
        = !m_bTdcAutomatic || (m_pTorpedoDir != nullptr && m_pTorpedoDir->GetTargetContact() != nullptr);
    if (aimed) {
        if (!IsWithinGyroLimit(tube)) {
            Voice(39, 21);
            if (g_pMsgLog != nullptr)
                g_pMsgLog->AddCanned(194);
            return;
        }
        gyro = (m_pTorpedoDir != nullptr ? m_pTorpedoDir->GetGyroAngle() : GetHeading()) + m_fGyroOffset;
    } else {
        // With no target the torpedo runs straight out: along the heading from the bow, half a
        // turn from it for a stern tube. Heading 5.0 from a stern tube gives 8.14, wrapped to
        // about 1.86.
        gyro = GetHeading() + (IsAftTube(tube) ? c_fPi : 0.0f);
    }
    if (STorpedoSettings* settings = weapon->GetTorpedoSettings()) {
        // Raised to the least depth the weapon allows, as the tube record may hold less:
        // UpdateAutoSetup can set 0.
        settings->fDepth = std::max(t.fDepth, WWIISWeaponTorpedo::MIN_DEPTH);
        settings->fGyro = WrapFullTurn(gyro);
        settings->fSpread = 0.0f;
    }
    if (WWIISWeaponTorpedo* tubes = dynamic_cast<WWIISWeaponTorpedo*>(weapon))
        tubes->SelectSpeedIndex(std::clamp(t.nSpeedIndex, 0, WWIISWeaponTorpedo::eMAX_RANGESPEEDS - 1));

    // FireSalvo's success is read from this counter. Only a change is tested for, so it does not
    // matter if the 16-bit count rolls over.
    const uint16_t shots = weapon->m_uShotsFired;
    weapon->FireSalvo(1, 0.0f);
    if (weapon->m_uShotsFired == shots) {
        // The tube set itself refused (its torpedo cannot turn so far).
        Voice(39, 21);
        if (g_pMsgLog != nullptr)
            g_pMsgLog->AddCanned(194);
        return;
    }
    if (g_pMsgLog != nullptr)
        g_pMsgLog->AddCanned(195, number);
    Voice(39, 7 + tube);
    m_bSolutionReport = false;
    if (IsOutOfTorpedoes())
        VoiceAt(Now() + 1.0f, 39, 20);
}

void CSubControl::UnloadTube()
{
    const int32_t tube = m_nSelTube;
    if (tube < 0 || tube >= m_nTubes)
        return;
    const int32_t state = GetTubeState(tube);
    // The torpedo needs a free place in the room's racks, so with no space left it stays in the
    // tube.
    if (state == TUBE_EMPTY || state == TUBE_UNLOADING || GetRoomSpace(RoomOf(tube)) <= 0)
        return;
    STube& t = m_aTubes[tube];
    if (t.pWeapon->Unload(t.nGun) != WEAPON_ORDER_OK)
        return;
    // No torpedo in the racks has kind 0, so LoadSelectedTube finds nothing for this tube until
    // another reload kind is set.
    t.nReloadKind = 0;
    t.nState = TUBE_UNLOADING;
}

SAmmoStoreCell* CSubControl::FindRoomCell(int32_t room, int32_t kind) const
{
    SAmmoStore* store = GetRoomStore(room);
    // Cells that have run out are passed over, so when two cells hold the same kind the second
    // serves after the first is empty.
    for (int i = 0; i < CellCount(store); ++i) {
        SAmmoStoreCell& cell = store->m_aAmmoStoreCells[i];
        if (HoldsTorpedoes(cell) && cell.m_nCount > 0 && GetTorpedoKind(cell.m_pAmmoProto) == kind)
            return &cell;
    }
    return nullptr;
}

void CSubControl::LoadSelectedTube()
{
    const int32_t tube = m_nSelTube;
    if (tube < 0 || tube >= m_nTubes || GetTubeState(tube) != TUBE_EMPTY)
        return;
    STube& t = m_aTubes[tube];
    // In an empty tube the kind is 0, so this turns down an order for nothing. After an accepted
    // order both kinds are equal, which also stops it from being given twice.
    if (t.nReloadKind == t.nKind)
        return;
    const SAmmoStoreCell* cell = FindRoomCell(RoomOf(tube), t.nReloadKind);
    if (cell == nullptr)
        return;
    const int result = t.pWeapon->LoadGun(t.nGun, cell->m_pAmmoProto->GetKey(), true);
    if (result == WEAPON_ORDER_OK || result == WEAPON_ORDER_LOADED_OTHER) {
        t.nKind = t.nReloadKind;
        // The order may already have taken a round from the store, so the lists are read again.
        RefreshStock();
    }
}

void CSubControl::ReloadTube(SWeapon* weapon, int32_t gun)
{
    const int32_t tube = FindTubeByWeapon(weapon, gun);
    if (tube < 0)
        return;
    STube& t = m_aTubes[tube];
    SGunStateCell& g = weapon->m_aGunStateCells[(size_t)t.nGun];
    // The tube set starts its own reload as the torpedo leaves. A reload of
    // another kind than the one ordered that has not begun goes back to the
    // racks, so that the order holds; one under way stands.
    if ((g.m_uState & GUN_STATE_LOADING) && g.m_fLoad <= 0.0f) {
        SAmmoStoreCell* started = g.m_pAmmoStoreCell;
        const bool ordered = started != nullptr && GetTorpedoKind(started->m_pAmmoProto) == t.nReloadKind;
        // The started reload is called off only if the room really has the ordered kind; otherwise
        // the tube would give up a torpedo for nothing.
        if (!ordered && FindRoomCell(RoomOf(tube), t.nReloadKind) != nullptr) {
            // Only a weapon that counts its ammunition took the round out of the store. Giving one
            // back in other cases would add a torpedo that never was.
            if (started != nullptr && CountsTorpedoes(*weapon))
                started->Increment();
            g.m_pAmmoStoreCell = nullptr;
            g.m_uState &= ~GUN_STATE_LOADING;
        }
    }
    if (g.m_uState & GUN_STATE_LOADING) {
        if (g.m_pAmmoStoreCell != nullptr)
            t.nKind = GetTorpedoKind(g.m_pAmmoStoreCell->m_pAmmoProto);
        RefreshStock();
        return;
    }

    // The ordered kind is tried first. If that fails, the cell the gun last loaded from is used,
    // and after that the first cell in the store with a torpedo left.
    if (const SAmmoStoreCell* cell = FindRoomCell(RoomOf(tube), t.nReloadKind)) {
        const int result = weapon->LoadGun(t.nGun, cell->m_pAmmoProto->GetKey(), false);
        if (result == WEAPON_ORDER_OK || result == WEAPON_ORDER_LOADED_OTHER) {
            t.nKind = t.nReloadKind;
            RefreshStock();
            return;
        }
    }
    const SAmmoStoreCell* from = g.m_pAmmoStoreCell;
    if (from == nullptr || from->m_nCount <= 0) {
        from = nullptr;
        SAmmoStore* store = weapon->GetAmmoStore();
        for (int i = 0; i < CellCount(store) && from == nullptr; ++i)
            if (HoldsTorpedoes(store->m_aAmmoStoreCells[i]) && store->m_aAmmoStoreCells[i].m_nCount > 0)
                from = &store->m_aAmmoStoreCells[i];
    }
    if (from == nullptr)
        t.nState = TUBE_NOTHING_TO_LOAD;
    else
        weapon->LoadGun(t.nGun, from->m_pAmmoProto->GetKey(), false);
    RefreshStock();
}

// ---- Reload kinds -------------------------------------------------------------------------

void CSubControl::SetTubeReloadKind(int32_t tube, int32_t stockIndex)
{
    if (tube < 0 || tube >= m_nTubes)
        return;
    const SStockList& list = GetStockList(RoomOf(tube));
    // The list position is turned into a kind at once, because RefreshStock rebuilds the list and
    // positions can shift. A position outside the list gives 0.
    m_aTubes[tube].nReloadKind
        = stockIndex >= 0 && stockIndex < list.nCnt ? list.aEntries[stockIndex].nKind : 0;
}

int32_t CSubControl::GetTubeReloadKind(int32_t tube) const
{
    return tube >= 0 && tube < m_nTubes ? m_aTubes[tube].nReloadKind : 0;
}

int32_t CSubControl::GetTubeReloadStockIndex(int32_t tube) const
{
    if (tube < 0 || tube >= m_nTubes)
        return -1;
    const SStockList& list = GetStockList(RoomOf(tube));
    // Gives -1 once the kind ordered has run out in this tube's room, which is how
    // ValidateReloadKinds knows that a new choice is needed.
    for (int32_t i = 0; i < list.nCnt; ++i)
        if (list.aEntries[i].nKind == m_aTubes[tube].nReloadKind)
            return i;
    return -1;
}

void CSubControl::ValidateReloadKinds()
{
    for (int32_t i = 0; i < m_nTubes; ++i)
        if (GetTubeReloadStockIndex(i) < 0) {
            const SStockList& list = GetStockList(RoomOf(i));
            // An order that can still be met is left alone; otherwise the first entry in the
            // room's list is taken, or 0 if the room is bare.
            m_aTubes[i].nReloadKind = list.nCnt > 0 ? list.aEntries[0].nKind : 0;
        }
}

// ---- Settings of the selected tube ---------------------------------------------------------

void CSubControl::SetTubeDepth(float depth)
{
    // Only the tube record changes here; the depth reaches the weapon when FireTorpedo runs.
    if (m_nSelTube >= 0 && m_nSelTube < m_nTubes && std::isfinite(depth))
        m_aTubes[m_nSelTube].fDepth = depth;
}

void CSubControl::SetTubePatternLength(float length)
{
    if (m_nSelTube < 0 || m_nSelTube >= m_nTubes || !std::isfinite(length))
        return;
    m_aTubes[m_nSelTube].fPatternLeg = length;
    if (m_pTorpedoDir != nullptr)
        m_pTorpedoDir->SetPatternLength(length);
}

void CSubControl::SetTubeTurnSide(bool side)
{
    if (m_nSelTube < 0 || m_nSelTube >= m_nTubes)
        return;
    m_aTubes[m_nSelTube].bTurnSide = side;
    if (m_pTorpedoDir != nullptr)
        m_pTorpedoDir->SetTurnSide(side ? 1 : 0);
}

void CSubControl::SetTubeSpeed(int32_t index)
{
    if (m_nSelTube < 0 || m_nSelTube >= m_nTubes)
        return;
    index = std::clamp(index, 0, WWIISUnitOrdnance::eMAX_RANGESPEEDS - 1);
    m_aTubes[m_nSelTube].nSpeedIndex = index;
    const float speed = GetTorpedoRangeSpeed(m_nSelTube, index);
    // The speed reads 0 for a tube that is not loaded, and the director then keeps the speed it
    // had. The index is stored either way.
    if (m_pTorpedoDir != nullptr && speed > 0.0f)
        m_pTorpedoDir->SetTorpedoSpeed(speed);
}

void CSubControl::SetTubeRunRange(float range)
{
    if (m_nSelTube < 0 || m_nSelTube >= m_nTubes || !std::isfinite(range))
        return;
    STube& t = m_aTubes[m_nSelTube];
    if (const WWIISUnitOrdnance* unit = TubeOrdnance(m_nSelTube))
        range = std::min(range, unit->GetRange(std::clamp(t.nSpeedIndex, 0, 2)));
    t.fRunRange = range;
    if (m_pTorpedoDir != nullptr)
        m_pTorpedoDir->SetRunRange(range);
}

// ---- Stock and transfers ------------------------------------------------------------------

SAmmoStore* CSubControl::GetRoomStore(int32_t room) const
{
    return room == ROOM_FORWARD ? m_pForwardStore : room == ROOM_AFT ? m_pAftStore : nullptr;
}

const CSubControl::SStockList& CSubControl::GetStockList(int32_t room) const
{
    // Any room other than the stern one reads the bow list. The deck containers are third in
    // m_aStock and are not reached this way.
    return m_aStock[room == ROOM_AFT ? 1 : 0];
}

int32_t CSubControl::GetRoomCapacity(int32_t room) const
{
    return room == ROOM_FORWARD ? m_aRoomCapacity[0] : room == ROOM_AFT ? m_aRoomCapacity[1] : 0;
}

// Places left are the capacity less the racks, the transfers on their way and the torpedoes being
// drawn from tubes. With a capacity of 6, 4 in the racks, one transfer and one tube unloading,
// nothing is left.
int32_t CSubControl::GetRoomSpace(int32_t room)
{
    if (room != ROOM_FORWARD && room != ROOM_AFT)
        return 0;
    // Bow and stern tubes that load from one store share its room.
    const bool shared = m_pForwardStore != nullptr && m_pForwardStore == m_pAftStore;
    auto counts = [&](int32_t r) { return r == room || shared; };
    int32_t used = 0;
    // With a shared store the bow and stern lists both show the same cells, so one list is counted
    // and not both.
    const SStockList& list = GetStockList(room);
    for (int32_t i = 0; i < list.nCnt; ++i)
        used += list.aEntries[i].nCount;
    for (int32_t i = 0; i < m_nTransfers; ++i)
        if (counts(m_aTransfers[i].nRoom))
            ++used;
    for (int32_t i = 0; i < m_nTubes; ++i)
        if (counts(RoomOf(i)) && GetTubeState(i) == TUBE_UNLOADING)
            ++used;
    return GetRoomCapacity(room) - used;
}

// Builds lists 0, 1 and 2 for bow, stern and deck, with one entry for each filled torpedo cell.
// Two cells of one kind stay two entries, in cell order. Must be called after a change to the
// stores, as the counts are copies.
void CSubControl::RefreshStock()
{
    const SAmmoStore* stores[3] = { m_pForwardStore, m_pAftStore, m_pExternalStore };
    for (int l = 0; l < 3; ++l) {
        SStockList& list = m_aStock[l];
        list.nCnt = 0;
        const SAmmoStore* store = stores[l];
        for (int i = 0; i < CellCount(store) && list.nCnt < SUB_MAX_STOCK; ++i) {
            const SAmmoStoreCell& cell = store->m_aAmmoStoreCells[i];
            if (!HoldsTorpedoes(cell) || cell.m_nCount <= 0)
                continue;
            list.aEntries[list.nCnt].nKind = GetTorpedoKind(cell.m_pAmmoProto);
            list.aEntries[list.nCnt].nCount = cell.m_nCount;
            ++list.nCnt;
        }
    }
}

int32_t CSubControl::StockOfKind(int32_t list, int32_t kind) const
{
    int32_t n = 0;
    const SStockList& stock = m_aStock[std::clamp(list, 0, 2)];
    // Kind 0 adds up all kinds, and entries of the same kind are summed.
    for (int32_t i = 0; i < stock.nCnt; ++i)
        if (kind == 0 || stock.aEntries[i].nKind == kind)
            n += stock.aEntries[i].nCount;
    return n;
}

int32_t CSubControl::GetExternalCount(int32_t kind) const
{
    // Torpedoes stay in the containers until their transfer ends, so those already ordered are
    // taken off: 3 on deck with 1 queued leaves 2 to order.
    int32_t n = StockOfKind(2, kind);
    for (int32_t i = 0; i < m_nTransfers; ++i)
        if (kind == 0 || m_aTransfers[i].nKind == kind)
            --n;
    return n;
}

bool CSubControl::QueueTransfer(int32_t room, int32_t kind)
{
    if (m_nTransfers >= SUB_MAX_TRANSFERS || GetExternalCount(kind) <= 0 || GetRoomSpace(room) <= 0)
        return false;
    STransfer& t = m_aTransfers[m_nTransfers++];
    t.nRoom = room;
    t.nKind = kind;
    // The remainder of 0, 1 or 2 makes the job last 12, 13 or 14 minutes, which is 720, 780 or 840
    // seconds.
    t.fTimeLeft = (float)(GetRandom() % 3 + 12) * 60.0f;
    return true;
}

int32_t CSubControl::GetTransfers(STransfer* buffer) const
{
    // Null asks for the count alone. Otherwise the buffer needs room for the whole queue, which
    // can reach SUB_MAX_TRANSFERS.
    if (buffer != nullptr)
        std::copy(m_aTransfers, m_aTransfers + m_nTransfers, buffer);
    return m_nTransfers;
}

void CSubControl::RemoveTransfer(int32_t index)
{
    if (index < 0 || index >= m_nTransfers)
        return;
    // Closes the gap and keeps the order, which is the order in which the crew works through the
    // transfers.
    std::copy(m_aTransfers + index + 1, m_aTransfers + m_nTransfers, m_aTransfers + index);
    --m_nTransfers;
}

// Moves one torpedo of the kind between stores. Source and target are both settled before either
// count changes, so a dropped transfer neither loses nor adds a torpedo.
void CSubControl::MoveTorpedo(SAmmoStore* from, SAmmoStore* to, int32_t kind)
{
    if (from == nullptr || to == nullptr)
        FatalError(-1, "pFrom == 0 || pTo == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    SAmmoStoreCell* source = nullptr;
    for (int i = 0; i < CellCount(from) && source == nullptr; ++i)
        if (HoldsTorpedoes(from->m_aAmmoStoreCells[i])
            && GetTorpedoKind(from->m_aAmmoStoreCells[i].m_pAmmoProto) == kind)
            source = &from->m_aAmmoStoreCells[i];
    // The container may have been emptied since the crew set out (a hit, a
    // reload from it): nothing comes below.
    if (source == nullptr || source->GetNumMagazines() <= 0) {
        LogPrintf("Torpedo transfer of kind %d dropped: the deck containers hold none\n", kind);
        return;
    }
    SAmmoStoreCell* target = nullptr;
    for (int i = 0; i < CellCount(to) && target == nullptr; ++i)
        if (to->m_aAmmoStoreCells[i].m_pAmmoProto != nullptr
            && GetTorpedoKind(to->m_aAmmoStoreCells[i].m_pAmmoProto) == kind)
            target = &to->m_aAmmoStoreCells[i];
    if (target == nullptr) {
        if (CellCount(to) >= MAX_AMMO_STORE_CELLS) {
            LogPrintf("Torpedo transfer of kind %d dropped: the room has no place for another kind\n", kind);
            return;
        }
        // The new cell starts at 0, and the Increment at the end makes it 1.
        to->AddCell(source->m_pAmmoProto, source->m_nMagazineSize, 0);
        target = &to->m_aAmmoStoreCells[CellCount(to) - 1];
        // The tube sets that draw from this room must learn the new kind, or they could not fire
        // what now lies in their racks.
        for (int32_t i = 0; i < m_nTubes; ++i) {
            SWeapon* weapon = m_aTubes[i].pWeapon;
            if (weapon->GetAmmoStore() == to && !weapon->CanFireAmmo(source->m_pAmmoProto->GetKey()))
                weapon->AddAmmoInfo(source->m_pAmmoProto, 1);
        }
    }
    source->Decrement();
    target->Increment();
}

void CSubControl::UpdateTransfers(float dt)
{
    if (m_nTransfers == 0)
        return;
    // Only the first transfer runs its clock; the others wait. Two jobs of 720 and 780 seconds
    // take 1500 in all.
    STransfer& head = m_aTransfers[0];
    head.fTimeLeft -= dt;
    if (head.fTimeLeft > 0.0f)
        return;
    MoveTorpedo(m_pExternalStore, GetRoomStore(head.nRoom), head.nKind);
    // The entries move up here, so head would now name the next transfer and must not be used any
    // more.
    RemoveTransfer(0);
    RefreshStock();
    Send(SUB_MSG_TRANSFER_DONE, 0);
}

// ---- The torpedo data computer --------------------------------------------------------------

void CSubControl::SetTdcAutomatic(bool automatic)
{
    // A damaged director cannot work by itself: the request ends in manual mode, and the crew says
    // so.
    if (automatic && GetSystemDamage(SUB_SYS_TORPEDO_DIRECTOR) >= SUB_DAMAGE_DAMAGED) {
        m_bTdcAutomatic = false;
        Voice(42, 34);
        return;
    }
    m_bTdcAutomatic = automatic;
    if (m_pTorpedoDir == nullptr)
        return;
    if (SContact* held = m_pTorpedoDir->GetTargetContact()) {
        m_pTdcTarget = held;
        // The target is let go and taken up again in the way of the new mode: SetTarget for
        // automatic, SetTargetContact for manual.
        m_pTorpedoDir->DropTarget(nullptr);
        if (automatic)
            m_pTorpedoDir->SetTarget(held);
        else
            m_pTorpedoDir->SetTargetContact(held);
    }
}

void CSubControl::SetTdcTarget(SContact* contact)
{
    m_pTdcTarget = contact;
    if (m_pTorpedoDir == nullptr)
        return;
    if (!m_bTdcAutomatic) {
        // The director is left alone if it already holds this contact.
        if (contact != m_pTorpedoDir->GetTargetContact())
            m_pTorpedoDir->SetTargetContact(contact);
        return;
    }
    if (contact != nullptr) {
        if (contact != m_pTorpedoDir->GetTargetContact())
            m_pTorpedoDir->SetTarget(contact);
        UpdateGunCrewOrders(contact);
    } else {
        m_pTorpedoDir->DropTarget(nullptr);
    }
}

void CSubControl::SetAutoTrack(bool on)
{
    // Tracking cannot be on without a target. The gun crew's orders are renewed only when the
    // value really changes.
    const bool value = on && m_pTdcTarget != nullptr;
    const bool changed = value != m_bTdcAutoTrack;
    m_bTdcAutoTrack = value;
    if (changed)
        UpdateGunCrewOrders(m_pTdcTarget);
}

void CSubControl::SetTargetBearing(float radians)
{
    if (m_bTdcAutomatic || !std::isfinite(radians))
        return;
    // Measured from the boat's heading, which UpdateManualSolution adds. The new value waits for
    // that call, so several dials turned within a frame go to the director as one solution.
    m_fTdcBearing = radians;
    m_bTdcManualPending = true;
    LogPrintf("Torpedo dir: target bearing set: %f\n", radians * 180.0f / 3.141593f);
}

void CSubControl::SetTargetHeading(float radians)
{
    if (m_bTdcAutomatic || !std::isfinite(radians))
        return;
    m_fTdcHeading = radians;
    m_bTdcManualPending = true;
    LogPrintf("Torpedo dir: target heading set: %f\n", radians * 180.0f / 3.141593f);
}

void CSubControl::SetTargetRange(float metres)
{
    if (m_bTdcAutomatic || !std::isfinite(metres))
        return;
    m_fTdcRange = metres;
    m_bTdcManualPending = true;
    LogPrintf("Torpedo dir: target range set: %f\n", metres);
}

void CSubControl::SetTargetSpeed(float knots)
{
    if (m_bTdcAutomatic || !std::isfinite(knots))
        return;
    // Kept in metres a second: 10 knots are stored as 5.556, while the log shows the knots.
    m_fTdcSpeed = knots * c_fKnotsToMs;
    m_bTdcManualPending = true;
    LogPrintf("Torpedo dir: target speed set: %f\n", knots);
}

float CSubControl::GetRunTime() const
{
    return m_pTorpedoDir != nullptr ? m_pTorpedoDir->GetRunTime() : 0.0f;
}

float CSubControl::GetSolutionQuality() const
{
    if (m_pTdcTarget == nullptr || !m_bTdcAutomatic || m_pTorpedoDir == nullptr)
        return 0.0f;
    // Both factors must be high to pass the 0.99 that the callers ask for: a confidence of 0.95
    // with a perfect director solution gives 0.95 and is not enough.
    return m_pTdcTarget->m_fPositionConfidence * m_pTorpedoDir->GetSolutionQuality();
}

float CSubControl::GetBowBearing() const
{
    const float gyro = m_pTorpedoDir != nullptr ? m_pTorpedoDir->GetGyroAngle() : 0.0f;
    // Turns the gyro course into an angle from the bow: gyro 0.5 at heading 6.0 gives -5.5,
    // wrapped to about 0.78.
    return WrapFullTurn(gyro - GetHeading());
}

float CSubControl::GetSternBearing() const
{
    return WrapFullTurn(GetBowBearing() + c_fPi);
}

bool CSubControl::IsWithinGyroLimit(int32_t tube) const
{
    WWIISWeaponTorpedo* weapon = dynamic_cast<WWIISWeaponTorpedo*>(GetTubeWeapon(tube));
    if (weapon == nullptr)
        return false;
    // Measured from the end of the boat the tube points to. A bow bearing of 350 degrees becomes
    // -10, which is well inside a limit of 90; for a stern tube it would be 170 and refused.
    const float relative = IsAftTube(tube) ? GetSternBearing() : GetBowBearing();
    const float degrees = WrapHalfTurnDegrees(relative * 180.0f / c_fPi);
    const float limit = weapon->GetMaxGyroAngle(m_aTubes[tube].nGun) * 180.0f / c_fPi;
    return std::fabs(degrees) <= limit;
}

// ---- Tracks ---------------------------------------------------------------------------------

void CSubControl::AddTrack(SProjectile* projectile)
{
    if (projectile == nullptr)
        return;
    STorpTrack track;
    track.pProjectile = projectile;
    track.pTorpedo = projectile->GetOrdnanceUnit();
    track.nSerial = m_nTrackSerial;
    track.fRunTime = GetRunTime();
    track.fLaunchTime = Now();
    // With a full table the torpedo gets no track, and the serial number is not used up.
    if (m_nTracks >= SUB_TRACK_TABLE) {
        LogPrintf("Boat control: more than %d torpedoes running; the newest has no track\n", SUB_TRACK_TABLE);
        return;
    }
    m_aTracks[m_nTracks++] = track;
    Send(SUB_MSG_TRACK_ADDED, track.nSerial);
    // A serial stays with its torpedo while table positions shift as tracks end, so messages carry
    // the serial.
    ++m_nTrackSerial;
}

void CSubControl::RemoveTrack(SUnit* torpedo)
{
    for (int32_t i = 0; i < m_nTracks; ++i)
        if (m_aTracks[i].pTorpedo == torpedo) {
            // Told while the track is still there: the chart finds the
            // torpedo's icon through it.
            Send(SUB_MSG_TRACK_ENDED, m_aTracks[i].nSerial);
            std::copy(m_aTracks + i + 1, m_aTracks + m_nTracks, m_aTracks + i);
            --m_nTracks;
            return;
        }
}

const CSubControl::STorpTrack& CSubControl::GetTrack(int32_t n) const
{
    // The position must be valid, unlike in the Find methods, which answer null when there is no
    // such track.
    if (n < 0 || n >= m_nTracks)
        FatalError(-1, "n < 0 || n >= m_nTracks", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    return m_aTracks[n];
}

const CSubControl::STorpTrack* CSubControl::FindTrackBySerial(int32_t serial) const
{
    for (int32_t i = 0; i < m_nTracks; ++i)
        if (m_aTracks[i].nSerial == serial)
            return &m_aTracks[i];
    return nullptr;
}

const CSubControl::STorpTrack* CSubControl::FindTrackByTorpedo(const SUnit* torpedo) const
{
    for (int32_t i = 0; i < m_nTracks; ++i)
        if (m_aTracks[i].pTorpedo == torpedo)
            return &m_aTracks[i];
    return nullptr;
}

void CSubControl::RebuildTracks()
{
    if (m_pUnit == nullptr)
        return;
    for (SSystem* s = m_pUnit->m_pWeapons; s != nullptr; s = s->GetNext()) {
        SWeapon* weapon = dynamic_cast<SWeapon*>(s);
        if (weapon == nullptr || weapon->m_uWeaponKind != c_uTubeWeaponKind)
            continue;
        // A tube set gives only its last projectile, so this adds at most one track per set.
        // Finished torpedoes and those already tracked are passed over. The launch time entered is
        // that of this call.
        SProjectile* last = weapon->GetLastProjectile();
        if (last != nullptr && !last->IsFinished() && FindTrackByTorpedo(last->GetOrdnanceUnit()) == nullptr)
            AddTrack(last);
    }
}

// ---- Each frame ------------------------------------------------------------------------------

void CSubControl::UpdateSolutionReport()
{
    if (!m_bSolutionReport)
        return;
    // The promised report lapses once the selected tube is no longer loaded.
    if (m_nSelTube < 0 || m_nSelTube >= m_nTubes || m_aTubes[m_nSelTube].nState != TUBE_LOADED) {
        m_bSolutionReport = false;
        return;
    }
    if (GetSolutionQuality() > 0.99f) {
        Voice(39, 46);
        m_bSolutionReport = false;
    }
}

void CSubControl::UpdateManualSolution()
{
    if (!m_bTdcManualPending || m_bTdcAutomatic || m_pTorpedoDir == nullptr)
        return;
    const float heading = GetHeading();
    // Bearing and target heading are added to the boat's heading at this moment: heading 1.0 and
    // bearing 6.0 give 7.0, wrapped to about 0.72. A later turn of the boat does not alter what
    // was sent.
    m_pTorpedoDir->SetManualSolution(WrapFullTurn(heading + m_fTdcBearing), m_fTdcRange, 0.0f,
        WrapFullTurn(heading + m_fTdcHeading), m_fTdcSpeed);
    m_bTdcManualPending = false;
}

// Sets depth, speed and pattern of the selected loaded tube for the current target. It runs each
// frame while m_bTdcAutoSetup is on, so values set by hand on that tube are replaced.
void CSubControl::UpdateAutoSetup()
{
    const int32_t tube = m_nSelTube;
    if (!m_bTdcAutoSetup || m_pTdcTarget == nullptr || m_pTorpedoDir == nullptr || tube < 0
        || tube >= m_nTubes || m_aTubes[tube].nState != TUBE_LOADED)
        return;
    STube& t = m_aTubes[tube];

    float depth = 0.0f;
    const SUnit* target = m_pTdcTarget->GetUnit();
    if (target != nullptr && (m_pTdcTarget->m_uFlags & CONTACT_TYPE_KNOWN)) {
        // A merchant drawing 8 m gets a depth of 5.28, another ship of that draught 7. Until the
        // contact's type is known the depth stays 0.
        const float draught = UnitDraught(target);
        if (target->GetType() == UNIT_TYPE_MERCHANT)
            depth = 0.66f * draught;
        else
            depth = draught < 1.0f ? 0.0f : draught - 1.0f;
    }
    if (depth != t.fDepth)
        SetTubeDepth(depth);

    // Distance to the hit: the torpedo's speed times its running time.
    const float run = m_pTorpedoDir->GetTorpedoSpeed() * m_pTorpedoDir->GetRunTime();
    // Setting 1 is used only if its range covers the run with 500 to spare, so a run of 4000 needs
    // a range of 4500. Otherwise setting 0 is used.
    int32_t speed = 0;
    if (const WWIISUnitOrdnance* unit = TubeOrdnance(tube))
        if (TopSpeedIndex(unit) >= 1 && unit->GetRange(1) >= run + 500.0f)
            speed = 1;
    if (speed != t.nSpeedIndex)
        SetTubeSpeed(speed);

    if (IsPatternKind(t.nKind)) {
        // Slow targets get the long leg: 2 m/s is 3.6 knots and gives 1600, 4 m/s is 7.2 knots and
        // gives 800.
        const float leg = m_pTdcTarget->m_fSpeed * c_fMsToKnots < 5.0f ? 1600.0f : 800.0f;
        // The target's course in the boat's frame: x is to starboard.
        const float relative = m_pTdcTarget->m_fCourse - GetHeading();
        const bool side = std::sin(relative) > 0.0f;
        if (leg != t.fPatternLeg)
            SetTubePatternLength(leg);
        // The straight run goes half a leg beyond the expected hit: a leg of 800 and a run of 4000
        // give 4400. SetTubeRunRange may cut this to the torpedo's range.
        const float range = leg * 0.5f + run;
        if (range != t.fRunRange)
            SetTubeRunRange(range);
        if (side != t.bTurnSide)
            SetTubeTurnSide(side);
    }
}

void CSubControl::UpdateTubes()
{
    for (int32_t i = 0; i < m_nTubes; ++i) {
        STube& t = m_aTubes[i];
        // Read before the refresh overwrites it, since the step from loading to loaded is what
        // sets off the report.
        const bool wasLoading = t.nState == TUBE_LOADING;
        RefreshTubeState(i);
        if (wasLoading && t.nState == TUBE_LOADED) {
            Voice(39, 13 + i);
            if (g_pMsgLog != nullptr)
                g_pMsgLog->AddCanned(198, i + 1);
            // A freshly loaded tube is selected only if the present one cannot fire, so a ready
            // choice is not taken from the player.
            if (m_nSelTube < 0 || m_nSelTube >= m_nTubes || GetTubeState(m_nSelTube) != TUBE_LOADED)
                SelectTube(i);
            Send(SUB_MSG_TUBE_LOADED, i);
        }
        const SGunStateCell& g = t.pWeapon->m_aGunStateCells[(size_t)t.nGun];
        // The kind is cleared for an empty tube. During loading it comes from the cell the round
        // is drawn from, as the tube holds no finished load yet.
        if (t.nState == TUBE_EMPTY || t.nState == TUBE_NOTHING_TO_LOAD)
            t.nKind = 0;
        else if (IsGunLoaded(g))
            t.nKind = GetTorpedoKind(g.m_pLoaded);
        else if (g.m_pAmmoStoreCell != nullptr)
            t.nKind = GetTorpedoKind(g.m_pAmmoStoreCell->m_pAmmoProto);
        t.fLoadProgress = g.m_fLoad;
        const WWIISUnitOrdnance* unit = TubeOrdnance(i);
        t.nTopSpeedIndex = TopSpeedIndex(unit);
    }
    // These come after the loop because the report and the automatic set-up read the states it has
    // just stored.
    UpdateSolutionReport();
    UpdateManualSolution();
    UpdateAutoSetup();
    UpdateTransfers(m_fFrameTime);
}

// ---- Resupply ----------------------------------------------------------------------------

bool CSubControl::AddResupplyTorpedo()
{
    // The rooms first, then the deck containers: the first cell that holds
    // fewer than it sailed with gets one more. The loadout lists a cell's
    // count in cell order, so the n-th cell of a kind is the n-th entry of
    // that kind.
    SAmmoStore* stores[3] = { m_pForwardStore, m_pAftStore, m_pExternalStore };
    for (int32_t list = 0; list < 3; ++list) {
        SAmmoStore* store = stores[list];
        const SStockList& initial = m_aInitialStock[list];
        int32_t seen[SUB_MAX_STOCK + 1] = {};
        for (int i = 0; i < CellCount(store); ++i) {
            SAmmoStoreCell& cell = store->m_aAmmoStoreCells[i];
            if (!HoldsTorpedoes(cell))
                continue;
            const int32_t kind = GetTorpedoKind(cell.m_pAmmoProto);
            // Counts the cells of each kind seen so far in this store, so the second cell of a
            // kind gets ordinal 1.
            const int32_t ordinal = seen[std::clamp(kind, 0, SUB_MAX_STOCK)]++;
            int32_t match = 0;
            for (int32_t e = 0; e < initial.nCnt; ++e) {
                // The count goes up only for entries of the right kind, as the second test is
                // skipped for others. If a kind sailed with 3 and 1 and its cells now hold 3 and
                // 0, the first cell is full and the second is filled to 1.
                if (initial.aEntries[e].nKind != kind || match++ != ordinal)
                    continue;
                if (cell.m_nCount < initial.aEntries[e].nCount) {
                    cell.Increment();
                    RefreshStock();
                    return true;
                }
                break;
            }
        }
    }
    // Nothing is below the count it sailed with; UpdateResupply then ends the torpedo loading.
    return false;
}
