// Saved blocks of a torpedo, from saved games and a host's state transfer: a
// prototype or a torpedo in its tube carrying its whole unit, a running one
// naming its unit in the world by id, or a bare body. The reader refuses
// what is broken (a cut block, a unit id the world does not have or that
// names no torpedo's unit, values that are not numbers, a wrong size)
// through its result and the reading scope, never ending the program and
// leaving the torpedo without a unit; what it accepts saves again to the
// same bytes, and the torpedo steers, searches and reports its state.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"
#include "wwii/WWIISTorpedo.h"
#include "wwii/WWIISTorpedoBody.h"
#include "wwii/WWIISUnitOrdnance.h"

namespace {

// A torpedo's unit in the world with id 4, free for a block to name.
WWIISUnitOrdnance* RunningUnit()
{
    static WWIISUnitOrdnance* unit = [] {
        WWIISUnitOrdnance* u = new WWIISUnitOrdnance(UNIT_TYPE_ORDNANCE_TORPEDO, 4, "G7e", "G7e");
        u->m_afRanges[0] = 5000.0f;
        u->m_afSpeeds[0] = 20.0f;
        u->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, -3.0f, 0.0f));
        g_pWorld->AddUnit(u);
        return u;
    }();
    return unit;
}

// Lets go of the world's unit, which the world keeps for the next input.
void Release(WWIISTorpedo& t)
{
    if (t.GetOrdnance() == RunningUnit()) {
        RunningUnit()->SetProjectile(nullptr);
        t.m_pOrdnanceUnit = nullptr;
        t.m_pBody = nullptr;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("torpedoblock");
    WWIISUnitOrdnance* running = RunningUnit();
    setup.Write("in.bin", data, size);
    WWIISTorpedo t;
    t.m_uType = 6;
    const FuzzBlockRead read
        = FuzzLoad(setup.files, "in.bin", t, FUZZ_READ_RESULT_AGREES | FUZZ_READ_REFUSAL_SAYS_WHY);
    FuzzCheck(running->GetProjectile() == nullptr || running->GetProjectile() == &t);
    if (!read.Accepted()) {
        FuzzCheck(t.GetOrdnance() == nullptr && t.GetBody() == nullptr);
        return 0;
    }
    FuzzCheck(t.GetBody() != nullptr);
    if (WWIISUnitOrdnance* unit = t.GetOrdnance())
        FuzzCheck(unit->GetProjectile() == &t && unit->GetPhysicsObject() == t.GetBody());
    const int grade = t.GetSeekerGrade();
    FuzzCheck(grade >= 0 && grade < WWIISTorpedo::SEEKER_GRADES);
    const float p = t.GetDetectionProbability(g_pWorld->GetUnit(0));
    FuzzCheck(p >= 0.0f && p <= 1.05f + 1e-6f);

    // What was accepted saves and reads back to the same bytes.
    const std::vector<uint8_t> first = FuzzStore(setup.files, "first.bin", t);
    const bool tookRunning = t.GetOrdnance() == running;
    if (tookRunning)
        running->SetProjectile(nullptr);
    WWIISTorpedo back;
    back.m_uType = 6;
    FuzzCheck(FuzzLoad(setup.files, "first.bin", back).Accepted());
    FuzzCheck(FuzzStore(setup.files, "second.bin", back) == first);
    Release(back);
    if (tookRunning)
        running->SetProjectile(&t);

    // Running: it steers, searches and reports its state, whatever it holds.
    if (t.GetOrdnance()) {
        t.m_fSpeed = std::isfinite(t.m_fSpeed) && t.m_fSpeed > 0.0f ? t.m_fSpeed : 20.0f;
        t.m_fTimeOfFlight = 1000.0f;
        t.m_fEnableTime = 0.0f;
        t.m_uFlags &= ~PROJ_FLAG_FINISHED;
        for (int i = 0; i < 3; ++i)
            t.Guide();
        STorpedoState state;
        t.GetState(&state);
    }
    Release(t);
    return 0;
}
