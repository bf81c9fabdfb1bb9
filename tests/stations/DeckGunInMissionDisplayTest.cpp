// ctest-labels: display
// ctest-resource-lock: game-data
// The deck gun as the player fires it in the bundled convoy mission, at
// 1024 x 768: surfaced with S, the gun manned with F6, a round fired with
// Space. Where it falls a splash rises, seen in the gunsight; the hits and
// bursts of the game draw from the same sprites.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "scene/RObject.h"
#include "scene/RParticle.h"
#include "scene/RParticleEmitter.h"
#include "scene/RScene.h"
#include "sim/app/CSimModule.h"
#include "support/PlayedMission.h"

namespace {

// The gunsight's window at 1024 x 768 (DeckGun.DSF), its horizon level with
// the gun.
constexpr int32_t SIGHT_LEFT = 684, SIGHT_TOP = 58, SIGHT_RIGHT = 1004, SIGHT_BOTTOM = 298;

class DeckGunInMission : public testing::Test
{
protected:
    void SetUp() override { m_mission.Start(1024, 768); }
    void TearDown() override { m_mission.Stop(); }

    // The splash the scene holds now, or null.
    RParticleEmitter* Splash()
    {
        for (RRenderable* r = m_mission.Sim().GetScene()->m_pSortedList; r != nullptr; r = r->m_pNext) {
            auto* emitter = dynamic_cast<RParticleEmitter*>(r);
            if (emitter != nullptr && emitter->GetEffect() != nullptr
                && std::strstr(emitter->GetEffect()->m_sName, "Splash") != nullptr)
                return emitter;
        }
        return nullptr;
    }
    kvtest::PlayedMission m_mission;
};

TEST_F(DeckGunInMission, AFiredRoundRaisesASplashWhereItFalls)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    m_mission.PressOn();
    // Surfaced, with her deck out of the water.
    m_mission.Key("S");
    m_mission.Boat().SetTimeCompression(8, true);
    for (int32_t i = 0; i < 120 && m_mission.Boat().GetReferenceDepth() >= m_mission.Boat().m_fAwashDepth;
         ++i)
        m_mission.Frames(10, 0.1);
    m_mission.Boat().SetTimeCompression(1, true);
    m_mission.Frames(20, 0.1);
    m_mission.Key("F6");
    ASSERT_EQ(MODULE_DECK_GUN, m_mission.Sim().GetModID()) << "the gun cannot be manned";
    m_mission.Frames(20);

    // The effects of shells, bombs and torpedoes draw their sprites: none is
    // left to a few points for want of its picture.
    for (const char* name : { "ShellSplash", "eSmallSplash", "eOrdSplashMed", "eSmallOrdHit", "eMedBoom1",
             "eBigboom_base", "eMuzzleBig", "eTorpHit" }) {
        const RParticleEffect* effect = RParticle::FindEffect(name, nullptr);
        ASSERT_NE(nullptr, effect) << name;
        EXPECT_TRUE(effect->m_spImage) << name << " has no sprites";
    }

    m_mission.Key("Space", 0);
    RParticleEmitter* splash = nullptr;
    for (int32_t f = 0; f < 60 && splash == nullptr; ++f) {
        m_mission.Frames(1, 0.05);
        splash = Splash();
    }
    ASSERT_NE(nullptr, splash) << "the round fell without a splash";
    EXPECT_FALSE(splash->IsPointEffect());
    m_mission.Frames(6, 0.05);
    const std::vector<uint8_t> frame = m_mission.Picture("DeckGunSplash1024.png");
    // White water in the sight, on the sea under the horizon, and nowhere
    // the yellow of flames.
    int white = 0, yellow = 0;
    for (int32_t y = SIGHT_TOP + 4; y < SIGHT_BOTTOM - 4; ++y)
        for (int32_t x = SIGHT_LEFT + 4; x < SIGHT_RIGHT - 4; ++x) {
            const uint32_t p = m_mission.Pixel(frame, x, y);
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            white += y > (SIGHT_TOP + SIGHT_BOTTOM) / 2 && r > 190 && g > 190 && b > 190;
            yellow += r > 150 && g > b + 40 && r - b > 60;
        }
    EXPECT_GT(white, 40) << "no splash to see in the sight";
    EXPECT_LT(yellow, 10) << "the splash burns like a fire";
}

} // namespace
