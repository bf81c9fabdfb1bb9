#include "support/ScratchFolder.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "engine/PFile.h"
#include "systems/SProjectile.h"
#include "systems/SShellObject.h"
#include "world/SWorldEvent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

const float c_fDeg = 3.14159265f / 180.0f;

class ShellObjectTest : public kvtest::WorldFixture
{
protected:
    // Steps the shell's clock (and its owner's age) to time t.
    void StepTo(SShellObject* shell, SProjectile* owner, double t)
    {
        m_world->SetNow(t);
        if (owner)
            owner->m_fTimeOfFlight = (float)t;
        shell->Update(false);
    }
    int LandingEvents(SObjectBase* body) const
    {
        int n = 0;
        for (SWorldEvent* e = m_world->GetFirstEvent(); e; e = e->m_pNext)
            if (e->m_nKind == WORLD_EVENT_STARSHELL_EXPIRED && e->m_pObject == body)
                ++n;
        return n;
    }
    std::vector<uint8_t> StoreBytes(SObjectBase* s, int* size)
    {
        std::remove(m_folder.File("shell.bin").c_str());
        {
            PFile f(m_folder.Path(), "shell.bin");
            f.Create();
            f.Open(FILE_PERM_READWRITE);
            *size = s->Store(&f);
        }
        return m_folder.ReadBytes("shell.bin");
    }
    int LoadBytes(SShellObject* s, const std::vector<uint8_t>& bytes)
    {
        m_folder.Write("load.bin", bytes);
        PFile f(m_folder.Path(), "load.bin");
        f.Open(FILE_PERM_READ);
        return s->Load(&f);
    }
    kvtest::ScratchFolder m_folder;
};

} // namespace

TEST_F(ShellObjectTest, AShellFollowsItsParabola)
{
    // 45 degrees at 500 m/s from 10 m: back at 10 m after 2 x 500 x sin 45
    // / 9.8 = 72.15 s, 25 510 m down range, wherever its steps fell.
    const float flight = 2.0f * 500.0f * std::sin(45.0f * c_fDeg) / 9.8f;
    struct Case
    {
        const char* what;
        double step;
    };
    for (const Case& c : { Case { "half-second steps", 0.5 }, Case { "uneven steps", 1.7 } }) {
        SProjectile owner(3, 0);
        SShellObject shell(20.0f, 0.2f);
        EXPECT_EQ(shell.GetObjectType(), OBJ_TYPE_SHELL);
        shell.SetLocalPosition(RVector3(100.0f, 10.0f, -200.0f));
        shell.SetLaunch(&owner, 500.0f, 30.0f * c_fDeg, 45.0f * c_fDeg);
        shell.SetLastUpdate(0.0);
        float peak = 0.0f;
        for (double t = c.step; t < flight; t += c.step) {
            StepTo(&shell, &owner, t);
            peak = std::max(peak, shell.GetLocalPosition().y);
        }
        StepTo(&shell, &owner, flight);
        const RVector3 at = shell.GetLocalPosition();
        EXPECT_NEAR(at.y, 10.0f, 0.05f) << c.what;
        EXPECT_NEAR((at - RVector3(100.0f, at.y, -200.0f)).Length(), 25510.0f, 2.0f) << c.what;
        // Down range along the launch heading.
        EXPECT_NEAR(std::atan2(at.x - 100.0f, at.z + 200.0f), 30.0f * c_fDeg, 1e-4f) << c.what;
        // Up to the top of the arc: 10 m plus v^2 sin^2 45 / 2g.
        EXPECT_LT(peak, 10.0f + 6377.6f) << c.what;
        EXPECT_GT(peak, 10.0f + 6300.0f) << c.what;
        // Coming down as fast as it went up.
        EXPECT_NEAR(shell.m_vVelocity.y, -500.0f * std::sin(45.0f * c_fDeg), 0.05f) << c.what;
    }
}

TEST_F(ShellObjectTest, ASpawnedBodyFallsAndReportsItsLandingOnce)
{
    // Dropped from 500 m over the sea at 25 m/s: down after 20 s.
    SShellObject* body = new SShellObject();
    body->SetLocalPosition(RVector3(0.0f, 500.0f, 0.0f));
    body->SetFlags(OBJ_FLAG_SPAWNED);
    m_world->AddObject(body);
    double landed = -1.0;
    for (double t = 0.5; t <= 25.0; t += 0.5) {
        StepTo(body, nullptr, t);
        if (landed < 0.0 && LandingEvents(body) > 0)
            landed = t;
    }
    EXPECT_NEAR(landed, 20.0, 0.01);
    EXPECT_EQ(LandingEvents(body), 1);
    EXPECT_FLOAT_EQ(body->m_vVelocity.y, -25.0f);

    // A slower fall over land 100 m up.
    SShellObject* flare = new SShellObject();
    flare->m_fRateOfFall = 10.0f;
    flare->SetLocalPosition(RVector3(0.0f, 400.0f, 0.0f));
    flare->SetGroundElevation(100.0f);
    flare->SetFlags(OBJ_FLAG_SPAWNED);
    flare->SetLastUpdate(25.0);
    m_world->AddObject(flare);
    landed = -1.0;
    for (double t = 26.0; t <= 60.0; t += 1.0) {
        StepTo(flare, nullptr, t);
        if (landed < 0.0 && LandingEvents(flare) > 0)
            landed = t;
    }
    EXPECT_NEAR(landed, 55.0, 0.01);
}

TEST_F(ShellObjectTest, StateBlock)
{
    SShellObject resting;
    int base = 0;
    {
        SObjectBase plain;
        StoreBytes(&plain, &base);
    }
    int size = 0;
    StoreBytes(&resting, &size);
    // Without horizontal speed: that speed and the rate of fall.
    EXPECT_EQ(size, base + 8);

    SProjectile owner(3, 0);
    SShellObject flying(20.0f, 0.2f);
    flying.SetLocalPosition(RVector3(5.0f, 12.0f, 7.0f));
    flying.SetLaunch(&owner, 600.0f, 1.0f, 0.3f);
    flying.m_fRateOfFall = 12.0f;
    const std::vector<uint8_t> bytes = StoreBytes(&flying, &size);
    EXPECT_EQ(size, base + 28);
    SShellObject back;
    ASSERT_EQ(LoadBytes(&back, bytes), size);
    EXPECT_FLOAT_EQ(back.m_fHorizontalSpeed, flying.m_fHorizontalSpeed);
    EXPECT_FLOAT_EQ(back.m_fVerticalSpeed, flying.m_fVerticalSpeed);
    EXPECT_FLOAT_EQ(back.m_fLaunchHeight, 12.0f);
    EXPECT_EQ(back.m_vDirection, flying.m_vDirection);
    EXPECT_FLOAT_EQ(back.m_fRateOfFall, 12.0f);

    // A launch value that is not a number is refused and changes nothing.
    std::vector<uint8_t> bad = bytes;
    const size_t vertical = bytes.size() - 24;
    bad[vertical] = 0x7F;
    bad[vertical + 1] = 0xC0;
    SShellObject kept;
    EXPECT_EQ(LoadBytes(&kept, bad), -1);
    EXPECT_FLOAT_EQ(kept.m_fVerticalSpeed, 0.0f);
    EXPECT_FLOAT_EQ(kept.m_fRateOfFall, 25.0f);
    // A block cut short, too.
    EXPECT_EQ(LoadBytes(&kept, std::vector<uint8_t>(bytes.begin(), bytes.end() - 2)), -1);
}
