/*
 * Gives the base plant its visible propellers or rotors: sub-objects made from named nodes of the
 * unit's model and turned by world time. AttachToNode fills the eight slots, AnimateScrews turns
 * those that are filled, and the destructor releases them. The slot order is shared knowledge: on
 * a rotary-wing aircraft slots 0 and 1 are tail rotors and the rest main rotors, so the naming and
 * the turning must change together.
 */
#include "systems/SPropulsionAir.h"

#include "engine/UStateStream.h"
#include "scene/RObject.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <cstdio>

namespace {

// 2.3 turns a second, whatever the throttle.
constexpr float c_fPropellerRate = 14.451325f;

} // namespace

SPropulsionAir::SPropulsionAir()
{
    m_uType = 9;
    m_uFuelKind = FUEL_KIND_AIRCRAFT;
    m_fStressRate = 1.0f / 180000.0f;
}

SPropulsionAir::SPropulsionAir(uint32_t type, SUnit* unit, int16_t engines)
    : SPropulsion(type, unit, engines)
{
    m_uFuelKind = FUEL_KIND_AIRCRAFT;
    m_fStressRate = 1.0f / 180000.0f;
}

// Each filled slot gets a clone of its own, because both plants release what their slots hold.
SPropulsionAir::SPropulsionAir(const SPropulsionAir& source, SUnit* unit)
    : SPropulsion(source, unit)
{
    for (int i = 0; i < PROPELLER_MAX; ++i)
        if (source.m_apPropeller[i])
            m_apPropeller[i] = CloneNodeSubObject(source.m_apPropeller[i]);
}

SPropulsionAir::~SPropulsionAir()
{
    ReleasePropellers();
}

void SPropulsionAir::ReleasePropellers()
{
    for (SObject*& p : m_apPropeller) {
        ReleaseSubObject(p);
        p = nullptr;
    }
}

bool SPropulsionAir::IsRotaryWing() const
{
    return m_pUnit && (m_pUnit->GetControlFlags() & UNIT_CTRL_HELICOPTER);
}

// Here i counts from 1: on a rotary wing 2 gives TAILROTOR2, 3 gives ROTOR1 and 8 gives ROTOR6.
void SPropulsionAir::PropellerNodeName(char* out, int size, int i, bool rotaryWing)
{
    if (!rotaryWing)
        std::snprintf(out, (size_t)size, "PROP%d", i);
    else if (i <= 2)
        std::snprintf(out, (size_t)size, "TAILROTOR%d", i);
    else
        std::snprintf(out, (size_t)size, "ROTOR%d", i - 2);
}

// Releasing first lets this run again, as Load does, without leaking the earlier propellers;
// without a model the slots stay empty.
void SPropulsionAir::AttachToNode(RObject*)
{
    ReleasePropellers();
    RObject* model = ModelOf(m_pUnit);
    if (!model)
        return;
    const bool rotary = IsRotaryWing();
    for (int i = 1; i <= PROPELLER_MAX; ++i) {
        char name[16];
        PropellerNodeName(name, sizeof(name), i, rotary);
        if (RObject* node = TransformHolding(model->FindObject(name)))
            m_apPropeller[i - 1] = MakeNodeSubObject(node);
    }
}

void SPropulsionAir::AnimateScrews()
{
    const double now = g_pWorld ? (double)g_pWorld->GetTime() : 0.0;
    const bool rotary = IsRotaryWing();
    for (int i = 0; i < PROPELLER_MAX; ++i) {
        SObject* p = m_apPropeller[i];
        if (!p)
            continue;
        // Each propeller keeps its own time stamp, so the turn does not depend on the frame rate:
        // 0.1 s gives about 1.45 radians.
        const float dt = (float)(now - p->GetLastUpdate());
        p->SetLastUpdate(now);
        // Every second propeller turns the other way.
        const float turn = dt * c_fPropellerRate * ((i & 1) ? -1.0f : 1.0f);
        // Propellers turn about the fore-and-aft axis; tail rotors about the
        // athwartships axis, main rotors about the vertical.
        if (!rotary)
            p->Rotate(RVector3(0.0f, 0.0f, turn));
        else if (i < 2)
            p->Rotate(RVector3(turn, 0.0f, 0.0f));
        else
            p->Rotate(RVector3(0.0f, turn, 0.0f));
    }
}

int SPropulsionAir::Store(PFile* file)
{
    return WriteStateSize(file, SPropulsion::Store(file));
}

int SPropulsionAir::Load(PFile* file)
{
    // The block holds no propellers, so they are found on the model again once the base state is
    // in.
    const int n = SPropulsion::Load(file);
    AttachToNode(nullptr);
    return STATE_READ_SIZE(file, n);
}
