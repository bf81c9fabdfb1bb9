// What a blow does to the unit it struck: the damage figure, whether it got
// inside the armour and where on the hull it landed; and the crew it costs.

#include "world/SUnit.h"

#include "engine/PClock.h"
#include "systems/SAmmoStore.h"
#include "systems/SProjectile.h"
#include "systems/SWeapon.h"
#include "world/SObject.h"
#include "world/SUnitChains.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>

namespace {

// Shells come down on the deck armour when steeper than 30 degrees.
const float c_fSteepFall = 0.523598829905192f;

// Cubing makes blast damage drop steeply with distance: at half closeness only 0.125 of it is
// left.
float Cube(float q)
{
    return q * q * q;
}

// A crashing aircraft's ordnance goes off about half the time, round by round.
float CrashOrdnance(const SUnit* aircraft)
{
    // Sums damage points over single rounds, each with its own roll, so a full load adds up to
    // roughly half its total rather than all or nothing.
    float d = 0.0f;
    for (SSystem* s = aircraft->m_pWeapons; s; s = s->GetNext()) {
        if (s->GetType() != 32 && s->GetType() != 34 && s->GetType() != 36)
            continue;
        for (const SGunStateCell& g : static_cast<SWeapon*>(s)->m_aGunStateCells)
            if (g.m_pLoaded)
                for (int i = 0; i < g.m_nRounds; ++i)
                    if (GetRandom() < 16383)
                        d += g.m_pLoaded->m_fDamagePoints;
    }
    for (SSystem* s = aircraft->m_pAmmoStores; s; s = s->GetNext()) {
        const SAmmoStore* store = static_cast<SAmmoStore*>(s);
        // The stored count is held to the array's size, so a wrong count cannot send the loop past
        // the last cell; a negative one gives no cells.
        const int cells = std::max(0, std::min(MAX_AMMO_STORE_CELLS, (int)store->m_nNumAmmoStoreCells));
        for (int c = 0; c < cells; ++c) {
            const SAmmoStoreCell& cell = store->m_aAmmoStoreCells[c];
            const SProjectile* p = cell.m_pAmmoProto;
            if (!p
                || !(IsBombType(p->GetType()) || IsTorpedoType(p->GetType()) || IsMissileType(p->GetType())))
                continue;
            // One roll for each round, not each magazine: 4 magazines of 2 make 8 rolls.
            const int rolls = cell.m_nCount * cell.m_nMagazineSize;
            for (int i = 0; i < rolls; ++i)
                if (GetRandom() < 16383)
                    d += p->m_fDamagePoints;
        }
    }
    return d;
}

} // namespace

// Works out the raw damage by kind of blow, scales it for the struck unit and rounds it into the
// report, which ApplyCrewLosses can then read. It is not a pure calculation: a torpedo hit also
// uses up some of the unit's torpedo protection, so it must run once per hit.
void SUnit::AssessHit(SDamageReport* out, int kind, const SCollisionData* collision, SProjectile* projectile)
{
    *out = SDamageReport();
    if (!collision)
        return;
    out->vPosition = collision->vOtherPoint;
    float d = 0.0f;
    // Blasts and collisions keep these two starting values and so report a penetration of 1.
    int32_t P = 1;
    bool penetrated = true;
    if (kind == DAMAGE_EXPLOSION) {
        d = collision->fDamage;
    } else if (kind == DAMAGE_COLLISION) {
        d = collision->fDamage;
        SUnit* striker = collision->pReporter ? collision->pReporter->GetUnit() : nullptr;
        // The ordnance is added before the factors below, so they scale it too: a blow of 100 with
        // 60 of ordnance on a merchant with side armour 3 gives 160 * 1.25 * 0.7 = 140.
        if (collision->pOther == m_pPhysicsObject && m_uCategory != UNIT_CAT_AIRCRAFT && striker
            && striker->m_uCategory == UNIT_CAT_AIRCRAFT)
            d += CrashOrdnance(striker);
        if (m_uType == UNIT_TYPE_MERCHANT || m_uType == UNIT_TYPE_TANKER || m_uCategory == UNIT_CAT_SUBMARINE)
            d *= 1.25f;
        d *= m_nArmorSide >= 4 ? 0.5f : m_nArmorSide == 3 ? 0.7f : m_nArmorSide == 2 ? 0.85f : 1.0f;
        out->vPosition
            = collision->pOther == m_pPhysicsObject ? collision->vOtherPoint : collision->vReporterPoint;
    } else if (kind == DAMAGE_PROJECTILE && projectile) {
        const float D = projectile->m_fDamagePoints;
        const uint32_t type = projectile->GetType();
        d = D;
        P = projectile->m_nPenetration;
        // ApplyCrewLosses looks at the category of this source to recognise strafing, so the
        // weapon's unit stands in when the ordnance names none.
        out->pSource = projectile->GetOrdnanceUnit();
        if (!out->pSource && projectile->GetWeapon())
            out->pSource = projectile->GetWeapon()->GetUnit();
        out->nAmmoType = (int32_t)type;
        // Type in the upper 16 bits, subtype added below: type 3 with subtype 2 gives 196610.
        out->nAmmoKey = (int32_t)((type << 16) + (uint32_t)(int32_t)projectile->GetSubtype());
        SObjectBase* B = collision->pReporter;
        const uint32_t bodyType = B ? B->GetObjectType() : 0;
        const float r = B ? B->GetRadius() : 0.0f;
        // Closeness of the struck point to the centre of the reporting body: 1 at the centre, 0 at
        // its radius, negative outside. A body without a radius counts as a direct hit.
        const float q
            = r > 0.0f ? (r - (float)std::sqrt(collision->vReporterPoint.LengthSquared())) / r : 1.0f;
        auto closeness
            = [&](float value, float qq) { return qq >= 0.0f ? value * Cube(std::min(qq, 1.0f)) : 0.0f; };
        if (bodyType == OBJ_TYPE_SHELL && type != 2) {
            // Distance flown against reach sets the range factor. With a reach of 9000, a shell
            // that flew 7000 keeps half its damage and one that flew 4000 keeps three quarters.
            const float x = projectile->m_fSpeed * projectile->GetTimeOfFlight();
            const float R = projectile->GetReach();
            const float f = x > 0.66f * R ? 0.5f : x > 0.33f * R ? 0.75f : 1.0f;
            d = f * D;
            if (q < 1.0f) {
                d = closeness(d, q);
            } else {
                const bool steep = B && -GetVectorPitch(B->m_vVelocity) > c_fSteepFall;
                const int32_t armour = steep ? m_nArmorDeck : m_nArmorSide;
                // Penetration equal to the armour still goes through; only a smaller figure is
                // stopped.
                if (P < armour) {
                    penetrated = false;
                    // The range factor is already in d, so a shell slowed by range takes the
                    // milder cut here. Type 4 keeps 0.3333 of its full damage at short range and
                    // 0.5 * 0.5 = 0.25 at long range.
                    if (type == 4)
                        d *= f == 1.0f ? 0.3333f : 0.5f;
                    else
                        d *= f == 1.0f ? 0.1667f : 0.25f;
                }
            }
        } else if (bodyType == OBJ_TYPE_TORPEDO) {
            // A proximity fuse measures closeness against a third of the damage figure instead of
            // the body's radius: 300 points reach 99, and halfway out an eighth of the damage is
            // left.
            if (projectile->m_fProximityRadius > 0.0f) {
                const float r2 = 0.33f * D;
                const float q2 = r2 > 0.0f
                    ? (r2 - (float)std::sqrt(collision->vReporterPoint.LengthSquared())) / r2
                    : 0.0f;
                d = closeness(d, q2);
            }
            const float h = B ? (float)B->GetGeoPosition(false).GetHeight() : 0.0f;
            // Depth decides what resists: side armour above -4, the torpedo protection from there
            // down to -9, and nothing deeper.
            if (h > -4.0f) {
                d *= m_nArmorSide == 4 ? 0.5f : m_nArmorSide == 3 ? 0.6f : m_nArmorSide == 2 ? 0.75f : 0.9f;
            } else if (h > -9.0f) {
                // A reference, because the protection of the struck side is worn down for good.
                // One hit uses at most 0.33 of element 0: with 100 left and 150 in element 0, a
                // hit of 300 loses 49.5 and leaves 50.5.
                float& w
                    = collision->vOtherPoint.x > 0.0f ? m_fTorpedoProtection[2] : m_fTorpedoProtection[1];
                float a = std::min(w, 0.33f * m_fTorpedoProtection[0]);
                a = std::min(a, d);
                d -= a;
                w -= a;
            }
        } else if (bodyType == OBJ_TYPE_BOMB) {
            // Only a direct hit that can pierce the deck keeps full damage. A near miss takes both
            // cuts: 200 points at closeness 0.5 fall to 25, then to 12.5 for type 13.
            if (!(q >= 1.0f && P >= m_nArmorDeck)) {
                if (q < 1.0f)
                    d = closeness(d, q);
                penetrated = false;
                d *= type == 13 ? 0.5f : 0.25f;
            }
        } else if (bodyType == OBJ_TYPE_DEPTH_CHARGE || (bodyType == OBJ_TYPE_SHELL && type == 2)) {
            d = closeness(d, q);
            if (bodyType == OBJ_TYPE_DEPTH_CHARGE && m_pPhysicsObject && !m_pPhysicsObject->IsSubmerged())
                d *= 0.5f;
        }
    }
    d *= g_pWorld ? g_pWorld->GetPlayerScale(this) : 1.0f;
    // The unrounded figure is kept beside the whole one, and crew losses are worked out from it.
    out->fDamage = d;
    // The report's damage word holds whole points up to 65535; a blast
    // beyond (or a value that is not a number, from a damaged save) must
    // not overflow the conversion.
    const float rounded = d + 0.5f;
    out->uDamage = !(rounded >= 0.0f) ? 0 : rounded >= 65535.0f ? 65535 : (uint16_t)rounded;
    out->uPenetration = penetrated ? (uint16_t)P : 0;
}

// Takes men off the crew by chance, on one of two paths: a single man for aircraft gunfire on a
// ship, otherwise a number that grows with the share of the damage capacity lost.
void SUnit::ApplyCrewLosses(const SDamageReport& report)
{
    const float d = report.fDamage;
    const int C = (int)(uint16_t)m_nCrewComplement;
    const int N = (int)(uint16_t)m_nCrew;
    const float K = m_fDamageCapacity;
    const uint32_t ammo = (uint32_t)report.nAmmoType;
    int loss = 0;
    if (m_uCategory == UNIT_CAT_SHIP && report.pSource && report.pSource->m_uCategory == UNIT_CAT_AIRCRAFT
        && IsShellType(ammo)) {
        // Strafing: now and then one of the deck crew.
        const int divisor = (float)N <= 0.75f * (float)C ? 100 : 50;
        if (GetRandom() % divisor != 0)
            return;
        loss = 1;
    } else {
        if (ammo == 9 || ammo == 10 || ammo == 14) {
            if (d <= 5.0f || GetRandom() % 10 != 0)
                return;
        } else {
            // One chance in this many, so 30 points cost men one time in three and more than 50
            // always do. Zero means no chance and is tested first, as it cannot be a divisor.
            const int odds = d <= 2.0f ? 0 : d <= 5.0f ? 20 : d <= 20.0f ? 10 : d <= 50.0f ? 3 : 1;
            if (odds == 0 || GetRandom() % odds != 0)
                return;
        }
        // Half the complement times the share of capacity lost: 50 points of 1000 with a
        // complement of 800 cost 20 men.
        loss = WholeUpTo(d / K * (float)C * 0.5f, 65535);
        if ((uint16_t)loss == 0)
            return;
    }
    // Hits never take the crew below a third of the complement.
    const float m = 0.33f * (float)C;
    // With a complement of 200 the floor is 66, so a crew of 70 due to lose 10 loses 4.
    if ((float)(N - loss) < m)
        loss = (int)((float)N - m);
    // A crew already below the floor gives a negative loss above; this test keeps it from gaining
    // men.
    if ((int16_t)loss > 0)
        m_nCrew -= loss;
}
