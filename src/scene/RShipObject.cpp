/*
 * Runs a ship model's section boxes, damage looks, smoke, cavitation, fire effects, lent fire
 * light and fading draw. BindParts measures the hull sections and effect points that the later
 * updates and damage calls read. UpdateEffects compares the unit's state with the emitter slots at
 * intervals, starting effects for empty slots and stopping those no longer wanted. Emitters report
 * back through HandleEvent, which clears their slots and moves the one fire light between them.
 * Draw sets effect visibility, advances the sight fade, and draws the hull once or in two halves
 * split at the water.
 */
#include "scene/RShipObject.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/PConfig.h"
#include "render/BEngine.h"
#include "scene/RCamera.h"
#include "scene/REnviroMgr.h"
#include "scene/RLightObject.h"
#include "scene/RMaterial.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RNode.h"
#include "scene/RParticle.h"
#include "scene/RParticleEmitter.h"
#include "scene/RScene.h"
#include "scene/SObjectParticle.h"
#include "systems/SPropulsion.h"
#include "systems/SSystem.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

namespace {

// The fire light a ship lends to one of its fire effects.
const RVector3 c_vFireDiffuse(0.4f, 0.3f, 0.2f);
constexpr float FIRE_LIGHT_RANGE = 100.0f;
constexpr float FIRE_LIGHT_LINEAR = 0.005f;
// A fire's damage share of the unit's capacity past which its section looks damaged.
constexpr float SECTION_DAMAGE_SHARE = 0.1f;
// Deck nodes give a section only a third of their height.
constexpr float DECK_BOX_TOP = 0.33f;
// The screws cavitate below this height (m) and above this effective throttle.
constexpr float CAVITATION_HEIGHT = -2.0f;
constexpr float CAVITATION_THROTTLE = 0.66f;

// GetBoundingBox gives low and high per axis in turn (x, x, y, y, z, z), the order Set takes. The
// zeros stand if the node writes nothing.
RBoundingBox NodeBox(RObject* node)
{
    float b[6] = { 0, 0, 0, 0, 0, 0 };
    node->GetBoundingBox(b);
    RBoundingBox box;
    box.Set(b[0], b[1], b[2], b[3], b[4], b[5]);
    return box;
}

// Grows the first box in place to the smallest one enclosing both.
void Merge(RBoundingBox& into, const RBoundingBox& b)
{
    into.Set(std::min(into.m_rXMin, b.m_rXMin), std::max(into.m_rXMax, b.m_rXMax),
        std::min(into.m_rYMin, b.m_rYMin), std::max(into.m_rYMax, b.m_rYMax),
        std::min(into.m_rZMin, b.m_rZMin), std::max(into.m_rZMax, b.m_rZMax));
}

// The format must take exactly one int. A name longer than 31 characters would be cut by snprintf
// and searched for in its cut form.
RObject* FindNumbered(RObject* root, const char* format, int n)
{
    char name[32];
    std::snprintf(name, sizeof name, format, n);
    return root->FindObject(name);
}

// A null unit counts as not the player's, so SmokeAllowed lets its smoke through.
bool IsPlayers(const SUnit* unit)
{
    return unit && (unit->GetControlFlags() & UNIT_CTRL_HUMAN);
}

// Funnel smoke and fire smoke of the player's own ship show only when asked.
bool SmokeAllowed(const SUnit* unit)
{
    // Without a configuration the player's own smoke stays off, while other units are unaffected.
    return !IsPlayers(unit) || (g_pConfig && g_pConfig->m_bLODLocalSmoke);
}

// Some plant of the unit that turns (condition above 0 and switched on),
// and, when asked, at more than the given effective throttle.
bool EnginesRun(const SUnit* unit, bool checkThrottle, float throttle)
{
    // One running plant is enough. The cast to SPropulsion relies on this chain holding propulsion
    // systems, and the throttle test is strict: 0.66 against a limit of 0.66 does not pass.
    for (SSystem* s = unit->m_pPropulsion; s; s = s->GetNext()) {
        if (!(s->GetCondition() > 0.0f) || !(s->GetFlags() & SYSTEM_FLAG_ON))
            continue;
        if (!checkThrottle || static_cast<SPropulsion*>(s)->GetPower() > throttle)
            return true;
    }
    return false;
}

// The middle in x and z at the box's highest y, where fires and billowing smoke are placed.
RVector3 BoxTopCentre(const RBoundingBox& b)
{
    return RVector3((b.m_rXMin + b.m_rXMax) * 0.5f, b.m_rYMax, (b.m_rZMin + b.m_rZMax) * 0.5f);
}

} // namespace

// Without a world the clock reads 0, so callers that work on time differences see no time pass.
float ShipWorldTime()
{
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

// The ship owns this light until its destructor. It is merely set up here: Draw adds it to the
// engine while it is lent, and LendFireLight hands it to an emitter.
RShipObject::RShipObject(int32_t kind, RGeometry* geometry, const TPtr<RMaterialLibrary>& library)
    : RObject(kind, geometry, library)
{
    m_pFireLight = new RLightObject(
        RLIGHT_POINT, RVector3(0, 0, 0), c_vFireDiffuse, RVector3(0, 0, 0), FIRE_LIGHT_RANGE);
    m_pFireLight->m_aAttenuation[0] = 1.0f;
    m_pFireLight->m_aAttenuation[1] = FIRE_LIGHT_LINEAR;
    m_pFireLight->m_aAttenuation[2] = 0.0f;
}

// The order matters: the emitters give up the light before it is deleted, and effects lose their
// pointer to the ship before the ship is gone. Smoke and cavitation emitters are deleted here,
// whereas fires, billow and smoke screen are just let go and may outlive the ship.
RShipObject::~RShipObject()
{
    // The fire light goes with the ship: whoever drives it gives it back first.
    TakeLightBack(m_pLightHolder);
    TakeLightBack(m_pLightUser);
    auto destroy = [](RParticleEmitter*& e) {
        if (!e)
            return;
        // The slot is emptied and the owner cleared before the delete, so nothing the emitter does
        // while dying can reach the ship through either. It must also leave its scene's sorted
        // list first, or the list would keep a dead pointer.
        RParticleEmitter* gone = e;
        e = nullptr;
        gone->m_pOwnerObject = nullptr;
        if (gone->m_pScene)
            gone->m_pScene->RemoveSortedObject(gone);
        delete gone;
    };
    for (RParticleEmitter*& e : m_apSmoke)
        destroy(e);
    for (RParticleEmitter*& e : m_apCavitation)
        destroy(e);
    auto release = [this](RParticleEmitter*& e) {
        // The owner is cleared only if it is still this ship, since the emitter may have been
        // given another since.
        if (e && e->m_pOwnerObject == this)
            e->m_pOwnerObject = nullptr;
        e = nullptr;
    };
    for (RParticleEmitter*& e : m_apFire)
        release(e);
    release(m_pBillow);
    release(m_pSmokeScreen);
    RemoveWakePatches();
    // The engine must drop the light before the memory goes.
    if (g_pEngine)
        g_pEngine->RemoveLight(m_pFireLight);
    delete m_pFireLight;
    m_pFireLight = nullptr;
}

RObject* RShipObject::CreateRoot(int32_t kind, RGeometry* geometry, const TPtr<RMaterialLibrary>& library)
{
    return new RShipObject(kind, geometry, library);
}

// A particle owner is no SObject, so the type is checked before the cast. Callers must expect null
// for a model with no owner or a particle one.
SObject* RShipObject::GetBody() const
{
    return m_pOwner && m_pOwner->GetObjectType() != OBJ_TYPE_PARTICLE ? static_cast<SObject*>(m_pOwner)
                                                                      : nullptr;
}

SUnit* RShipObject::GetUnit() const
{
    SObject* body = GetBody();
    return body ? body->GetUnit() : nullptr;
}

// ---------------------------------------------------------------------------
// Parts of the model

void RShipObject::BindParts()
{
    // Fills the three section boxes, which damage, fires and the smoke screen all read, then looks
    // up the effect points. Call it once the model's nodes are in place.
    MakeWakePatches();
    bool hullFound = false;
    for (int n = 1; n <= SHIP_SECTIONS; ++n) {
        RBoundingBox& box = m_aSectionBoxes[n - 1];
        // A section with neither hull nor deck node keeps this zero box at the origin.
        box.Set(0, 0, 0, 0, 0, 0);
        RObject* right = FindNumbered(this, "r%dhull", n);
        RObject* left = FindNumbered(this, "l%dhull", n);
        if (right)
            box = NodeBox(right);
        if (left) {
            if (right)
                Merge(box, NodeBox(left));
            else
                box = NodeBox(left);
        }
        // Once one section has a hull node, the later ones no longer fall back to their deck. A
        // model without hull nodes takes its boxes from decks throughout.
        hullFound = hullFound || right || left;
        if (!hullFound)
            if (RObject* deck = FindNumbered(this, "deck%d", n)) {
                box = NodeBox(deck);
                // Just the top is scaled: a deck box from y = 0 to 9 becomes 0 to 2.97.
                box.m_rYMax *= DECK_BOX_TOP;
            }
    }
    FindSmokePoints();
    FindCavitationPoints();
}

// A count other than zero means the points are already known, so repeated calls cost nothing. With
// a count of zero the model is searched again.
int32_t RShipObject::FindSmokePoints()
{
    if (m_nSmokePointCnt != 0 || !m_spModel)
        return m_nSmokePointCnt;
    RDataNode* smoke = m_spModel->FindData("Smoke");
    if (!smoke)
        return 0;
    // Clamped to the array's size, and a negative vertex count becomes 0.
    const int32_t n = std::max(0, std::min(smoke->m_nVertexCnt, SHIP_SMOKE_POINTS));
    for (int32_t i = 0; i < n; ++i)
        m_avSmokePoints[i] = smoke->m_aPoints[i];
    m_nSmokePointCnt = n;
    return n;
}

int32_t RShipObject::FindCavitationPoints()
{
    if (m_nCavitationPointCnt != 0 || !m_spModel)
        return m_nCavitationPointCnt;
    for (int n = 1; n <= SHIP_CAVITATION_POINTS; ++n) {
        char name[16];
        // With no width given, the 0 flag changes nothing: the names are cav_1, cav_2 and so on.
        std::snprintf(name, sizeof name, "cav_%0d", n);
        RDataNode* cav = m_spModel->FindData(name);
        // The numbering must have no gaps: with cav_1 and cav_3 only the first is found. A node
        // that exists but has no vertices is passed over without ending the search, so a point's
        // index can be lower than its node's number.
        if (!cav)
            break;
        if (cav->m_nVertexCnt > 0)
            m_avCavitationPoints[m_nCavitationPointCnt++] = cav->m_aPoints[0];
    }
    return m_nCavitationPointCnt;
}

void RShipObject::SetDesignation(int32_t number)
{
    // Three digits: larger numbers show their last three.
    if (number < 0)
        return;
    // 1234 becomes 234 and gives the digits 2, 3, 4; 7 gives 0, 0, 7. A negative number has
    // already returned and leaves the nodes as they were.
    number %= 1000;
    const int32_t digits[3] = { number / 100, (number % 100) / 10, number % 10 };
    for (int i = 0; i < 3; ++i)
        if (RObject* node = FindNumbered(this, "desig_%d", i + 1))
            node->SetSwitchMask(1u << digits[i]);
}

// Sections run from high z to low: 0 lies beyond the middle box's upper z, 1 within it with both
// borders included, 2 below it. Just the middle box is consulted, so points past the ends still
// get a section.
int32_t RShipObject::SectionOf(float z) const
{
    const RBoundingBox& mid = m_aSectionBoxes[1];
    if (z > mid.m_rZMax)
        return 0;
    if (mid.m_rZMin <= z && z <= mid.m_rZMax)
        return 1;
    return 2;
}

// Adds the damage to the section under the point, which must be in the hull's frame, and switches
// the section's nodes to their damaged look once the sum is large enough. The point is lowered to
// the box's top in place, so the caller sees the change.
void RShipObject::ApplyDamage(RVector3& point, float amount)
{
    const int32_t section = SectionOf(point.z);
    const RBoundingBox& box = m_aSectionBoxes[section];
    if (point.y > box.m_rYMax)
        point.y = box.m_rYMax;
    UpdateFires();
    m_afSectionDamage[section] += amount;
    SUnit* unit = GetUnit();
    const float capacity = unit ? unit->m_fDamageCapacity : 0.0f;
    // With a capacity of 500 the look changes once the section's sum exceeds 50. Without a unit
    // the capacity is 0 and any positive sum is enough. Damage adds up over hits, so several small
    // ones can reach the share.
    if (!(m_afSectionDamage[section] > SECTION_DAMAGE_SHARE * capacity))
        return;
    const int n = section + 1;
    // Mask 2 is bit 1, selecting the second child of the switch node. Missing nodes are skipped.
    for (const char* format : { "X_l%dHull", "X_r%dHull" })
        if (RObject* node = FindNumbered(this, format, n))
            node->SetSwitchMask(2);
    RObject* deck = FindNumbered(this, "X_Deck%d", n);
    if (deck && FindNumbered(this, "Deck%d", n))
        deck->SetSwitchMask(2);
}

void RShipObject::ApplyHit(const SHitRecord& hit, RVector3& point)
{
    // The hit lies on the globe; the damage wants it in the hull's frame.
    SGeoPosition where(hit.dLongitude, hit.dLatitude, hit.dHeight);
    RVector3 world;
    where.GetLocal(world);
    // Without a body the point stays in world coordinates. With one, it is taken relative to the
    // body's position and then turned by the inverse orientation, in that order.
    point = world;
    if (SObject* body = GetBody()) {
        RVector3 d = world - body->GetWorldPosition();
        d *= body->GetInverseOrientation(false);
        point = d;
    }
    ApplyDamage(point, hit.fDamage);
}

void RShipObject::SetCloseAttention(bool close)
{
    if (SUnit* unit = GetUnit())
        unit->SetCloseAttention(close);
}

// ---------------------------------------------------------------------------
// Effects

RParticleEmitter* RShipObject::StartEffect(const char* name, const RVector3& point)
{
    RParticleEmitter* e = SObjectParticle::CreateAttachedEffect(name, &point, nullptr, GetUnit(), nullptr);
    if (!e)
        return nullptr;
    SWorld::SendToTopHandler(this, EVENT_EFFECT_NOTICE, (intptr_t)e);
    e->m_pOwnerObject = this;
    return e;
}

// The slot is emptied before Stop, so a stop event arriving during the call finds nothing left to
// clear. The emitter is not deleted here.
void RShipObject::StopEffect(RParticleEmitter*& slot)
{
    RParticleEmitter* e = slot;
    slot = nullptr;
    if (e)
        e->Stop();
}

// Compares addresses and doesn't touch the emitter, so it can be called for one that is being
// destroyed. The light's holder and user are not among the slots cleared.
bool RShipObject::ForgetEffect(const void* emitter)
{
    if (!emitter)
        return false;
    bool found = false;
    auto clear = [&](RParticleEmitter*& slot) {
        if (slot == emitter) {
            slot = nullptr;
            found = true;
        }
    };
    for (RParticleEmitter*& e : m_apSmoke)
        clear(e);
    for (RParticleEmitter*& e : m_apCavitation)
        clear(e);
    for (RParticleEmitter*& e : m_apFire)
        clear(e);
    clear(m_pBillow);
    clear(m_pSmokeScreen);
    return found;
}

void RShipObject::UpdateEffects()
{
    // The wake follows on each call, while the costlier checks wait until more than
    // SHIP_EFFECTS_INTERVAL of world time has passed.
    UpdateWake();
    const float now = ShipWorldTime();
    if (now - m_fLastCheckTime > SHIP_EFFECTS_INTERVAL) {
        m_fLastCheckTime = now;
        UpdateFires();
        UpdateSmoke();
        UpdateCavitation();
    }
}

void RShipObject::UpdateSmoke()
{
    SUnit* unit = GetUnit();
    if (!unit || m_nSmokePointCnt <= 0)
        return;
    // Smoke needs a unit with integrity left and one running plant, at any throttle. Filled slots
    // are left alone, so just the missing emitters are started, including those whose slot was
    // cleared by an event.
    if (SmokeAllowed(unit) && unit->GetIntegrity() > 0.0f && EnginesRun(unit, false, 0.0f)) {
        for (int i = 0; i < m_nSmokePointCnt; ++i)
            if (!m_apSmoke[i])
                m_apSmoke[i] = StartEffect("ShipSmoke", m_avSmokePoints[i]);
        return;
    }
    for (RParticleEmitter*& e : m_apSmoke)
        StopEffect(e);
}

// Handled for the player's unit alone. At y = -3 with an effective throttle of 0.7 the screws
// cavitate; at y = -1 or a throttle of 0.6 the emitters are stopped.
void RShipObject::UpdateCavitation()
{
    SUnit* unit = GetUnit();
    if (!unit || !g_pWorld || unit != g_pWorld->GetPlayerUnit() || m_nCavitationPointCnt <= 0)
        return;
    SObject* body = GetBody();
    if (unit->GetIntegrity() > 0.0f && body && body->GetWorldPosition().y < CAVITATION_HEIGHT
        && EnginesRun(unit, true, CAVITATION_THROTTLE)) {
        for (int i = 0; i < m_nCavitationPointCnt; ++i)
            if (!m_apCavitation[i])
                m_apCavitation[i] = StartEffect("eCavitations", m_avCavitationPoints[i]);
        return;
    }
    for (RParticleEmitter*& e : m_apCavitation)
        StopEffect(e);
}

// Works out which sections burn from the fire flags of the unit's systems and passes the result to
// SetFires. Remote units, sunk bodies and submarines return early, leaving their present effects
// untouched.
void RShipObject::UpdateFires()
{
    SUnit* unit = GetUnit();
    SObject* body = GetBody();
    if (!unit || !body || unit->IsRemote() || (body->GetFlags() & OBJ_FLAG_SUNK)
        || (unit->GetCategory() & UNIT_CAT_MASK) == UNIT_CAT_SUBMARINE)
        return;
    bool burning[SHIP_SECTIONS] = { false, false, false };
    SSystem* const chains[] = { unit->m_pPropulsion, unit->m_pFuelStores, unit->m_pManeuver,
        unit->m_pDamageControl, unit->m_pBridge, unit->m_pRadios, unit->m_pSensors, unit->m_pAmmoStores,
        unit->m_pWeapons, unit->m_pCompartments, unit->m_pDecks, unit->m_pBoilers, unit->m_pDirectors };
    for (SSystem* first : chains)
        for (SSystem* s = first; s; s = s->GetNext()) {
            if (!(s->GetFlags() & (SYSTEM_FLAG_FIRE | SYSTEM_FLAG_FIRE_02 | SYSTEM_FLAG_FIRE_04)))
                continue;
            // The centre of the system's part of the hull, in x and z.
            float x = 0.0f, z = 0.0f;
            if (SObject* sub = s->GetSubObject()) {
                const float* b = sub->GetBounds();
                const RVector3& at = sub->GetLocalPosition();
                // The bounds here hold three lows and then three highs, unlike NodeBox's pairs.
                // With a local x of 2 and bounds from -1 to 3, the centre is at x = 3.
                x = at.x + (b[0] + b[3]) * 0.5f;
                z = at.z + (b[2] + b[5]) * 0.5f;
            }
            // A point outside the section boxes counts as the middle one. Where boxes overlap, the
            // lowest index wins, because the search stops at the first match.
            int section = 1;
            for (int k = 0; k < SHIP_SECTIONS; ++k) {
                const RBoundingBox& box = m_aSectionBoxes[k];
                if (box.m_rXMin <= x && x <= box.m_rXMax && box.m_rZMin <= z && z <= box.m_rZMax) {
                    section = k;
                    break;
                }
            }
            burning[section] = true;
        }
    SetFires(burning);
}

// Brings the fire slots in line with the flags: a section that still burns keeps its emitter. The
// shared billow ends when no section burns.
void RShipObject::SetFires(const bool burning[SHIP_SECTIONS])
{
    bool any = false;
    for (int k = 0; k < SHIP_SECTIONS; ++k) {
        any = any || burning[k];
        if (!burning[k])
            StopEffect(m_apFire[k]);
        else if (!m_apFire[k])
            StartFire(k);
    }
    if (!any)
        StopEffect(m_pBillow);
}

// Returns the section, or -1 for an index out of range; the result doesn't tell whether an emitter
// was made. One billow serves the whole ship, over the middle section whichever one burns, and is
// tried just when a fire is newly started.
int32_t RShipObject::StartFire(int32_t section)
{
    if (section < 0 || section >= SHIP_SECTIONS)
        return -1;
    if (!m_apFire[section]) {
        m_apFire[section] = StartEffect("smfirestorm00", BoxTopCentre(m_aSectionBoxes[section]));
        if (SmokeAllowed(GetUnit()) && !m_pBillow)
            m_pBillow = StartEffect("eBillowSmoke", BoxTopCentre(m_aSectionBoxes[1]));
    }
    return section;
}

void RShipObject::StartSmokeScreen()
{
    if (m_pSmokeScreen)
        return;
    const RBoundingBox& b = m_aSectionBoxes[2];
    // Placed at the low-z end of the last section, at half its height and width.
    m_pSmokeScreen = StartEffect(
        "eSmokeScreen", RVector3((b.m_rXMin + b.m_rXMax) * 0.5f, (b.m_rYMin + b.m_rYMax) * 0.5f, b.m_rZMin));
}

// The slot is emptied and the ship's ownership dropped before SetLight, so an event raised by that
// call finds the emitter no longer registered here.
void RShipObject::TakeLightBack(RParticleEmitter*& emitter)
{
    RParticleEmitter* e = emitter;
    emitter = nullptr;
    if (!e)
        return;
    if (e->m_pOwnerObject == this)
        e->m_pOwnerObject = nullptr;
    e->SetLight(nullptr);
}

// Moves the single fire light to the given emitter, or takes it back and switches it off for null.
// m_pLightHolder is the emitter it is lent to; m_pLightUser is a stopped one that may still be
// driving it. Both must let go before another emitter gets the light.
void RShipObject::LendFireLight(RParticleEmitter* emitter)
{
    if (!emitter) {
        m_nLightLent = 0;
        if (m_pLightHolder)
            TakeLightBack(m_pLightHolder);
        else
            m_pFireLight->m_uFlags |= RLIGHT_FLAG_OFF;
        TakeLightBack(m_pLightUser);
        return;
    }
    RParticleEffect* effect = emitter->GetEffect();
    // An effect without a light effect of its own can't use the light, so the present holder keeps
    // it.
    if (!effect || !effect->m_pLightEffect)
        return;
    if (RParticleEmitter* holder = m_pLightHolder) {
        RParticleEffect* held = holder->GetEffect();
        // A burning section's fire has precedence: while it holds the light, other requests are
        // turned down.
        if (held && std::strcmp(held->m_sName, "smfirestorm00") == 0)
            return;
        // The holder gives the light up; what it reports while doing so
        // finds it no longer holding.
        m_pLightHolder = nullptr;
        holder->SetLight(nullptr);
    }
    // A former user asking again is merely forgotten, as it receives the light just below. Any
    // other user must give it up first.
    if (m_pLightUser == emitter)
        m_pLightUser = nullptr;
    else
        TakeLightBack(m_pLightUser);
    m_pFireLight->m_uFlags &= ~RLIGHT_FLAG_OFF;
    emitter->SetLight(m_pFireLight);
    m_pLightHolder = emitter;
    emitter->m_pOwnerObject = this;
    m_nLightLent = 1;
}

void RShipObject::HandleEvent(void* sender, int32_t id, intptr_t param)
{
    // Emitters report as themselves; other senders (the unit) only ever
    // compare unequal to the effects held here.
    RParticleEmitter* const held = m_pLightHolder;
    const void* holder = held;
    switch (id) {
    case ROBJ_EVENT_LIGHT_WANTED: {
        RParticleEmitter* wanting = reinterpret_cast<RParticleEmitter*>(param);
        // The holder asking again changes nothing. A null request while there is a holder takes
        // the light back.
        if (wanting != m_pLightHolder)
            LendFireLight(wanting);
        break;
    }
    case ROBJ_EVENT_DESTROYED:
        // The user is going away, so it is forgotten without a call to SetLight.
        if (sender && sender == m_pLightUser)
            m_pLightUser = nullptr;
        if (sender && sender == holder)
            LendFireLight(nullptr);
        else
            ForgetEffect(sender);
        break;
    case ROBJ_EVENT_STOPPED:
        if (sender && sender == holder) {
            // Clearing the lent mark keeps Draw from adding the light to the engine, even though
            // the stopped emitter may still drive it.
            m_nLightLent = 0;
            m_pLightHolder = nullptr;
            // It may still drive the light while it plays out: it stays
            // known (and reports its end) until it is deleted or the light
            // is lent again, so the light never outlives the ship in its
            // hands.
            if (m_pLightUser != held)
                TakeLightBack(m_pLightUser);
            m_pLightUser = held;
            // Having let go of the ship, the emitter needs its owner set again, or its later
            // destroyed event would not come here.
            held->m_pOwnerObject = this;
        }
        // A stopped effect has let go of the ship and its scene deletes it
        // later without a word: no slot may keep it.
        ForgetEffect(sender);
        break;
    case EVENT_UNIT_SUNK:
    case EVENT_UNIT_REMOVED:
        // The smoke screen is not among the effects stopped here.
        for (RParticleEmitter*& e : m_apSmoke)
            StopEffect(e);
        for (RParticleEmitter*& e : m_apCavitation)
            StopEffect(e);
        for (RParticleEmitter*& e : m_apFire)
            StopEffect(e);
        StopEffect(m_pBillow);
        break;
    default:
        RObject::HandleEvent(sender, id, param);
        break;
    }
}

// ---------------------------------------------------------------------------
// Drawing

void RShipObject::ShowEffect(RParticleEmitter* e, bool shown)
{
    if (!e)
        return;
    if (shown) {
        e->m_uFlags |= ROBJ_FLAG_VISIBLE;
        return;
    }
    e->m_uFlags &= ~ROBJ_FLAG_VISIBLE;
    e->Start(nullptr, nullptr, nullptr);
}

// Effects follow the visible flag at once, while the hull fades over time. The visible flag,
// lights and faded materials are changed for the draw and put back afterwards, so new code must
// not return between those steps.
void RShipObject::Draw(RCamera* camera, RDeferredList* list)
{
    const bool visible = (m_uFlags & ROBJ_FLAG_VISIBLE) != 0;
    const int compression = g_pWorld ? g_pWorld->GetCurrentCompression() : 1;
    // At high time compression the effects are hidden although the hull is still drawn.
    const bool shown = visible && compression < SHIP_EFFECTS_COMPRESSION;
    for (RParticleEmitter* e : m_apSmoke)
        ShowEffect(e, shown);
    for (RParticleEmitter* e : m_apFire)
        ShowEffect(e, shown);
    for (RParticleEmitter* e : m_apCavitation)
        ShowEffect(e, shown);
    ShowEffect(m_pBillow, shown);
    UpdateSightFade(visible);
    if (m_fSightFade <= 0.0f) {
        m_uFlags &= ~ROBJ_FLAG_IN_PICTURE;
        return;
    }
    m_uFlags |= ROBJ_FLAG_IN_PICTURE;
    // Held or fading out, the ship is drawn for the flag it has lost.
    m_uFlags |= ROBJ_FLAG_VISIBLE;

    if (g_pREnviroMgr)
        g_pREnviroMgr->AddNearbyLights(this);
    UpdateTransform(false);
    m_vDrawnPosition = GetWorldPosition();
    // The light is added for this draw and removed after it, so other objects drawn later are not
    // lit by it through this call.
    if (m_nLightLent) {
        m_pFireLight->m_uFlags &= ~RLIGHT_FLAG_OFF;
        if (g_pEngine)
            g_pEngine->AddLight(m_pFireLight);
    }

    // Fine detail (the edge-smoothed materials) fades with distance.
    RMaterialLibrary* lib = GetMaterialLibrary();
    if (lib != nullptr) {
        const float d = camera ? (m_vDrawnPosition - camera->GetWorldPosition()).Length() : 0.0f;
        // Falls linearly from 1 at the camera and is held at 0 from a distance of 1 /
        // SHIP_DETAIL_FADE on. Without a camera the distance is 0 and the detail is fully shown.
        const float alpha = std::max(0.0f, 1.0f - SHIP_DETAIL_FADE * d);
        for (int32_t i = 1; i < lib->GetCount(); ++i) {
            RMaterial* m = lib->GetMaterial(i);
            if (!(m->m_uFlags & MAT_ANTIALIAS))
                continue;
            m->m_cDiffuse.SetAlpha(alpha);
            m->m_uFlags |= MAT_ALPHA_BLEND | MAT_CHANGED;
        }
    }
    // Coming into sight or going out of it, the whole ship is seen through:
    // its library is shared with its sister ships, so what it changes is put
    // back after its draw.
    struct Kept
    {
        RMaterial* material;
        UColor diffuse;
        uint32_t flags;
    };
    std::vector<Kept> kept;
    if (lib != nullptr && m_fSightFade < 1.0f) {
        for (int32_t i = 0; i < lib->GetCount(); ++i) {
            RMaterial* m = lib->GetMaterial(i);
            if (m == nullptr)
                continue;
            // Saved after the distance fade above, so what is put back includes that alpha and not
            // the sight fade.
            kept.push_back({ m, m->m_cDiffuse, m->m_uFlags });
            // The fade multiplies the material's own alpha: 128 at a fade of 0.5 gives about 0.25.
            // MAT_CHANGED marks the edit, and is set again when the old values return.
            m->m_cDiffuse.SetAlpha(static_cast<float>(m->m_cDiffuse.GetAlpha()) / 255.0f * m_fSightFade);
            m->m_uFlags |= MAT_ALPHA_BLEND | MAT_CHANGED;
        }
    }

    if (g_pREnviroMgr && g_pREnviroMgr->m_bPerObjectLightSets)
        DrawSplitAtWater(camera, list);
    else
        RObject::Draw(camera, list);
    for (const Kept& k : kept) {
        k.material->m_cDiffuse = k.diffuse;
        k.material->m_uFlags = k.flags | MAT_CHANGED;
    }
    // Takes back the flag that was set just for the draw, so the next frame again sees the ship as
    // unsighted.
    if (!visible)
        m_uFlags &= ~ROBJ_FLAG_VISIBLE;

    if (m_nLightLent && g_pEngine)
        g_pEngine->RemoveLight(m_pFireLight);
    if (g_pREnviroMgr)
        g_pREnviroMgr->ResetLights();
    UpdateWakeVisibility(camera);
}

// A negative fade means not yet drawn. Afterwards it moves between 0 and 1, and stays wanted for
// SHIP_SIGHT_HOLD after the last sighting, so a brief loss of sight doesn't make the ship flicker.
void RShipObject::UpdateSightFade(bool sighted)
{
    const float now = ShipWorldTime();
    // The first draw shows the ship as it is; after it the picture follows
    // the watch by the world's clock, and a still world shows no change.
    if (m_fSightFade < 0.0f) {
        m_fSightFade = sighted ? 1.0f : 0.0f;
        m_fLastSighted = m_fLastFadeTime = now;
        return;
    }
    // A clock that runs backwards gives 0, and a long gap gives at most one full fade. A quarter
    // of SHIP_SIGHT_FADE moves the fade by 0.25; a second draw at the same world time moves it by
    // nothing.
    const float dt = std::clamp(now - m_fLastFadeTime, 0.0f, SHIP_SIGHT_FADE);
    m_fLastFadeTime = now;
    if (sighted)
        m_fLastSighted = now;
    const bool wanted = sighted || now - m_fLastSighted < SHIP_SIGHT_HOLD;
    const float step = dt / SHIP_SIGHT_FADE;
    m_fSightFade = std::clamp(m_fSightFade + (wanted ? step : -step), 0.0f, 1.0f);
}

// Draws the ship twice, first the half under y = 0 and then the half above, each with its own
// light set. The pass flag must be set before SelectLights, which reads it.
void RShipObject::DrawSplitAtWater(RCamera* camera, RDeferredList* list)
{
    // The plane keeps points where its equation is not negative: -y >= 0 is the part under the
    // water, y >= 0 the part above.
    static const float below[4] = { 0.0f, -1.0f, 0.0f, 0.0f };
    static const float above[4] = { 0.0f, 1.0f, 0.0f, 0.0f };
    m_bSplitDraw = true;
    if (g_pEngine) {
        g_pEngine->SetClipPlane(0, below);
        g_pEngine->EnableClipPlane(0, true);
    }
    m_bUnderwaterPass = true;
    SelectLights();
    RObject::Draw(camera, list);
    if (g_pEngine) {
        g_pEngine->SetClipPlane(0, above);
        g_pEngine->EnableClipPlane(0, true);
    }
    m_bUnderwaterPass = false;
    SelectLights();
    RObject::Draw(camera, list);
    if (g_pEngine)
        g_pEngine->EnableClipPlane(0, false);
    // Cleared last, so that SetWaterClip leaves the plane alone during both passes and works
    // normally again afterwards.
    m_bSplitDraw = false;
}

// Set 0 serves when objects have no light sets of their own; otherwise 1 is for above the water
// and 2 for below. Outside the split draw's first pass the flag is false, giving set 1.
void RShipObject::SelectLights()
{
    if (!g_pREnviroMgr)
        return;
    if (!g_pREnviroMgr->m_bPerObjectLightSets)
        g_pREnviroMgr->SelectLightSet(0);
    else
        g_pREnviroMgr->SelectLightSet(m_bUnderwaterPass ? 2 : 1);
}

void RShipObject::SetWaterClip()
{
    // The split draw has set the plane for its half.
    if (!m_bSplitDraw)
        RObject::SetWaterClip();
}
