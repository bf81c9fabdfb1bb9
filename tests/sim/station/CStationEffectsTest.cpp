// ctest-labels: audio
// What a station shows and plays of the world's events: effects by calibre
// and kind, the scene's limit, the anti-aircraft loop, compression drops
// and the depth charge seen from above and below.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "engine/PClock.h"
#include "engine/PConfig.h"
#include "engine/PPath.h"
#include "engine/PSound.h"
#include "engine/PSoundMgr.h"
#include "scene/RCamera.h"
#include "scene/RNode.h"
#include "scene/RObject.h"
#include "scene/RParticle.h"
#include "scene/RParticleEmitter.h"
#include "scene/RScene.h"
#include "scene/RViewport.h"
#include "sim/boat/CSubControl.h"
#include "sim/realism/CRealismSettings.h"
#include "sim/sound/CSoundCtl.h"
#include "sim/station/CStation.h"
#include "support/LogReset.h"
#include "support/SceneBuilders.h"
#include "support/SceneFixture.h"
#include "support/TempFolder.h"
#include "support/TestWorld.h"
#include "support/ToneWave.h"
#include "systems/SProjectile.h"
#include "systems/SWeapon.h"
#include "world/SDamageReport.h"
#include "world/SWorldEvent.h"

namespace {

// Notes the sounds the station starts and stops, then plays them.
class RecordingSoundMgr : public PSoundMgr
{
public:
    RecordingSoundMgr()
        : PSoundMgr(8, 8)
    {
    }
    // The name is noted whatever id the base class returns, so the list holds each sound asked
    // for. The three ways of playing share one list, and the tests need not know which of them the
    // station picks.
    int Play(PSound* sound, bool loop, int priority, int group, int volume, int pitch) override
    {
        const int id = PSoundMgr::Play(sound, loop, priority, group, volume, pitch);
        started.push_back(sound->m_sName);
        return id;
    }
    int Play3D(
        PSound3D* sound, float x, float y, float z, bool loop, int loudness, int group, int volume) override
    {
        const int id = PSoundMgr::Play3D(sound, x, y, z, loop, loudness, group, volume);
        started.push_back(sound->m_sName);
        return id;
    }
    int Play3DOwned(PSound3D* sound, void* owner, const RVector3& position, const RVector3& velocity,
        bool loop, int loudness, int group, int volume) override
    {
        const int id
            = PSoundMgr::Play3DOwned(sound, owner, position, velocity, loop, loudness, group, volume);
        started.push_back(sound->m_sName);
        return id;
    }
    // Counts every call and does not look at the id. ClearEffects leaves this count alone.
    void Stop(int id) override
    {
        ++stops;
        PSoundMgr::Stop(id);
    }
    std::vector<std::string> started;
    int stops = 0;
};

// Every effect the station names, each a single short puff.
const char* const c_aEffects[]
    = { "eMuzzleAA", "eMuzzleSmall", "eMuzzleBig", "eTorpElectricTrail", "eSmallSplash", "ShellSplash",
          "eOrdSplashMed", "eOrdSplashBig", "ePlaneBits", "eSmallOrdHit", "eFlak", "eMedBoom1", "eMedBoom2",
          "eBigboom_base", "eHugeboom_base", "eTorpHit", "eDepthCharge", "eDcUnderwater" };

class StationEffectsTest : public kvtest::SceneFixture
{
protected:
    void SetUp() override
    {
        ResetLogAndHome();
        ResetSoundTable();
        g_realism.Reset();
        // Starts at 1, so entry 0 of the table gets no file. Voice entries are passed over, and
        // each other sound gets the same short tone under its own name, which is all the tests
        // need since they compare names.
        for (int id = 1; id < SOUND_ID_COUNT; ++id)
            if (!(c_aSounds[id].m_uFlags & SOUND_CTL_FLAG_VOICE))
                m_home.Write(std::string("SFX/fx/") + c_aSounds[id].m_sName + ".wav",
                    ToneWave(22050, 22050, 220, 4000));
        // An empty file takes the place of the program from whose path the home folder is derived.
        // It lies beside the SFX folder written above.
        m_home.Write("Sim", "");
        ASSERT_TRUE(PPath::InitHomeFromProgram((m_home / "Sim").c_str()));
        g_pConfig = new PConfig;
        g_pConfig->m_nDSoundMaster = 256;
        g_pConfig->m_nDSoundEffects = 255;
        g_pConfig->m_nDSoundVoice = 255;
        g_pClock = new PClock;
        // The clock is stepped and no test here moves it. The anti-aircraft test shifts the stored
        // time of the last shot instead of waiting.
        PClock::SetStepped(true);
        m_mgr = new RecordingSoundMgr;
        g_pSoundMgr = m_mgr;
        ASSERT_TRUE(m_mgr->IsReady());
        m_mgr->StartPrimary();
        g_pSoundCtl = new CSoundCtl;
        g_pSoundCtl->Resume();

        std::string psf;
        // Writes one effect block per name, all using the single Puff particle defined at the head
        // of the file.
        for (const char* name : c_aEffects)
            psf += std::string("[EFFECT]\nName = ") + name + "\nType1 = Puff\nDuration = 1\n";
        m_files.Write("Pyro.psf", "[PARTICLE]\nName = Puff\nDuration = 1\n" + psf);
        PPath folder;
        folder.Set(m_files.Path().c_str(), nullptr);
        // Drops definitions left by an earlier test before the small set is loaded.
        RParticle::Unload();
        RParticle::LoadDefinitions(folder, "Pyro.psf");

        ResetSideInfo();
        m_world = new TestWorld();
        g_pWorld = m_world;
        m_boat = MakeTestUnit(UNIT_CAT_SUBMARINE, 1, "U-482", UNIT_ALIGN_AXIS);
        m_boat->SetControlFlags(UNIT_CTRL_HUMAN);
        m_boat->GetPhysicsObject()->SetGeoPosition(SGeoPosition(-8.0, 46.0, 0.0));
        m_world->AddUnit(m_boat);
        // The origin lies exactly where the boat is, so distances from the origin are also
        // distances from the boat.
        m_world->SetOrigin(-8.0, 46.0);
        g_pSubControl = new CSubControl(m_boat, &m_scene);
        m_station = std::make_unique<CStation>("StandIn.dsf", &m_scene, &m_viewport, &m_camera);
    }
    void TearDown() override
    {
        // The order follows who points to whom. The station goes while the scene, the sounds and
        // the world still exist, and the weapons go before the world that holds the units they
        // were made for.
        m_station.reset();
        m_weapons.clear();
        delete g_pSubControl;
        g_pSubControl = nullptr;
        // The effects still playing go with the scene.
        while (RRenderable* effect = m_scene.m_pSortedList) {
            // Each effect is taken off the list before it is deleted, and the loop reads the head
            // of the list afresh, so the list does not keep a pointer to a deleted effect.
            m_scene.RemoveSortedObject(effect);
            delete effect;
        }
        m_scene.DeleteObjects();
        delete m_world;
        g_pWorld = nullptr;
        // The ammunition prototypes in the world point to these bodies, so they are released only
        // after the world is gone.
        m_ammoBodies.clear();
        RParticle::Unload();
        delete g_pSoundCtl;
        g_pSoundCtl = nullptr;
        delete m_mgr;
        g_pSoundMgr = nullptr;
        PClock::SetStepped(false);
        delete g_pClock;
        g_pClock = nullptr;
        delete g_pConfig;
        g_pConfig = nullptr;
        ResetSoundTable();
        CloseLog();
    }

    // A ship of the other side, x metres east of the boat.
    SUnit* Ship(float x, const char* name = "SS Harbury")
    {
        // The number grows with the count of units in the world, so ships made in one test do not
        // share one.
        SUnit* ship = MakeTestUnit(UNIT_CAT_SHIP, 2 + m_world->GetUnitCount(), name, UNIT_ALIGN_ALLIES);
        SGeoPosition where = m_boat->GetPhysicsObject()->GetGeoPosition(true);
        where.AddLocal(x, 0.0f, 0.0f);
        ship->GetPhysicsObject()->SetGeoPosition(where);
        m_world->AddUnit(ship);
        return ship;
    }

    // Ammunition whose round weighs calibre kilograms; its key.
    int32_t Ammo(float calibre)
    {
        // The second number is 10 for the first prototype of a test, 11 for the next and so on,
        // which keeps the rounds of different calibres apart.
        auto* proto = new SProjectile(3, (int16_t)(10 + m_ammoBodies.size()), "shell");
        m_ammoBodies.push_back(std::make_unique<SObjectBase>(calibre, 0.05f));
        // The prototype gets a plain pointer. The body stays owned by m_ammoBodies and has to
        // outlive it.
        proto->m_pBody = m_ammoBodies.back().get();
        m_world->AddAmmoProto(proto);
        return (int32_t)proto->GetKey();
    }

    // A gun of a mount kind on the unit.
    SWeapon* Gun(SUnit* unit, int32_t mount)
    {
        // The vector holds pointers, so a gun returned earlier stays where it is when the vector
        // grows.
        m_weapons.push_back(std::make_unique<SWeapon>(31, unit));
        SWeapon* gun = m_weapons.back().get();
        // The tests use mount 1 for a gun heard as a deck gun and mount 3 for one heard as
        // anti-aircraft fire.
        gun->m_nGunClass = mount;
        // The mount is the weapon's own sub-object, a child of the unit's
        // body: it stands where the unit stands.
        gun->GetSubObject()->SetLocalPosition(RVector3());
        return gun;
    }

    // The record and the event live on the stack. They are handed straight to the station, so they
    // need to last only for the call.
    void Fire(SWeapon* gun, int32_t ammoKey, int32_t kind = 3)
    {
        SLaunchRecord shot;
        shot.pWeapon = gun;
        shot.nAmmoType = kind;
        shot.nAmmoKey = ammoKey;
        SWorldEvent e;
        e.m_nKind = WORLD_EVENT_WEAPON_FIRED;
        e.m_pSubject = gun->GetUnit();
        e.m_pOther = gun;
        e.m_pPayload = &shot;
        m_station->OnSimEvent(&e);
    }

    void Detonate(uint32_t eventKind, int32_t kind, int32_t ammoKey, double height)
    {
        SDetonationRecord r;
        r.nAmmoType = kind;
        r.nPacked = ammoKey;
        // One hundredth of a degree east of the boat. At 46 degrees north a degree of longitude is
        // about 77 km, so the burst lies roughly 770 m away.
        r.dLongitude = -7.99;
        r.dLatitude = 46.0;
        r.dHeight = height;
        SWorldEvent e;
        e.m_nKind = eventKind;
        e.m_pPayload = &r;
        m_station->OnSimEvent(&e);
    }

    void Hit(SUnit* unit, int32_t kind, int32_t ammoKey = 0)
    {
        SDamageReport r;
        r.nAmmoType = kind;
        r.nAmmoKey = ammoKey;
        r.vPosition = RVector3(0.0f, 1.0f, 20.0f);
        r.fDamage = 1.0f;
        SWorldEvent e;
        e.m_nKind = WORLD_EVENT_UNIT_HIT;
        e.m_pSubject = unit;
        e.m_pPayload = &r;
        m_station->OnSimEvent(&e);
    }

    // The effects added to the scene's depth-sorted list since the last
    // ClearEffects, by name, in order.
    std::vector<std::string> Effects() const
    {
        std::vector<std::string> names;
        // An emitter without an effect is listed as "?", so it shows up as a mismatch and is not
        // passed over.
        for (RParticleEmitter* emitter : Emitters())
            names.push_back(emitter->GetEffect() ? emitter->GetEffect()->m_sName : "?");
        return names;
    }
    // Their heights.
    std::vector<float> EffectHeights() const
    {
        // Built from the same walk as Effects, so height i belongs to name i.
        std::vector<float> heights;
        for (RParticleEmitter* emitter : Emitters())
            heights.push_back(emitter->GetWorldPosition().y);
        return heights;
    }
    std::vector<RParticleEmitter*> Emitters() const
    {
        std::vector<RParticleEmitter*> out;
        int i = 0;
        // The index counts every entry, emitter or not, because the mark was counted in the same
        // way. With a mark of 2 and three entries in the list, only the entry at index 2 can be
        // returned. This relies on new effects joining at the end.
        for (RRenderable* r = m_scene.m_pSortedList; r; r = r->m_pNext, ++i)
            if (auto* emitter = dynamic_cast<RParticleEmitter*>(r); emitter && i >= m_nMark)
                out.push_back(emitter);
        return out;
    }
    // Forgets what was made so far (it stays in the scene).
    void ClearEffects()
    {
        // Sets the mark to the present length of the list and deletes nothing. The list of started
        // sounds is emptied too, so effects and sounds are counted from the same moment.
        m_nMark = 0;
        for (RRenderable* r = m_scene.m_pSortedList; r; r = r->m_pNext)
            ++m_nMark;
        m_mgr->started.clear();
    }

    TempFolder m_home;
    TempFolder m_files;
    RecordingSoundMgr* m_mgr = nullptr;
    TestWorld* m_world = nullptr;
    SUnit* m_boat = nullptr;
    RScene m_scene;
    RViewport m_viewport { URect { 0, 0, 640, 480 } };
    RCamera m_camera;
    std::unique_ptr<CStation> m_station;
    std::vector<std::unique_ptr<SWeapon>> m_weapons;
    std::vector<std::unique_ptr<SObjectBase>> m_ammoBodies;
    // How many entries at the front of the sorted list Emitters passes over.
    int m_nMark = 0;
};

TEST_F(StationEffectsTest, splashesFollowTheRoundsCalibreAndOnlyTheSmallestIsSilent)
{
    struct Case
    {
        float calibre; // kg
        const char* effect;
        bool sound;
    } cases[] = {
        { 0.2f, "eSmallSplash", false },
        { 0.21f, "ShellSplash", true },
        { 2.99f, "ShellSplash", true },
        { 3.0f, "eOrdSplashMed", true },
        { 19.9f, "eOrdSplashMed", true },
        { 20.0f, "eOrdSplashBig", true },
    };
    for (const Case& c : cases) {
        ClearEffects();
        Detonate(WORLD_EVENT_DETONATION, 3, Ammo(c.calibre), 0.0);
        EXPECT_EQ(Effects(), std::vector<std::string> { c.effect }) << c.calibre;
        // Only the number of sounds is compared, so a wrong sound of the right count would pass
        // here.
        EXPECT_EQ(m_mgr->started.size(), c.sound ? 1u : 0u) << c.calibre;
    }
    // Ammunition the world does not know splashes as a shell.
    ClearEffects();
    // No prototype was added under this key, so the lookup of the round finds nothing.
    Detonate(WORLD_EVENT_DETONATION, 3, 0x7FFF0000, 0.0);
    EXPECT_EQ(Effects(), std::vector<std::string> { "ShellSplash" });
}

TEST_F(StationEffectsTest, muzzleFlashesFollowTheGunsCalibre)
{
    SUnit* ship = Ship(500.0f);
    struct Case
    {
        float calibre;
        // The limits are tried from both sides: 0.2 is still an anti-aircraft flash and 20.0
        // already a big one, with one size for everything between.
        const char* effect;
    } cases[] = { { 0.2f, "eMuzzleAA" }, { 0.21f, "eMuzzleSmall" }, { 19.9f, "eMuzzleSmall" },
        { 20.0f, "eMuzzleBig" } };
    SWeapon* gun = Gun(ship, 1);
    for (const Case& c : cases) {
        ClearEffects();
        Fire(gun, Ammo(c.calibre));
        EXPECT_EQ(Effects(), std::vector<std::string> { c.effect }) << c.calibre;
    }
    // No ammunition found: no flash, the shot is still heard.
    ClearEffects();
    // The sound follows the mount and not the round, so it is heard even when the round is
    // unknown.
    Fire(gun, 0x7FFF0000);
    EXPECT_TRUE(Effects().empty());
    EXPECT_EQ(m_mgr->started, std::vector<std::string> { "gun_deck_01_L" });
}

TEST_F(StationEffectsTest, antiAircraftFireKeepsOneSoundThatStopsASecondAfterTheLastShot)
{
    SWeapon* flak = Gun(Ship(800.0f), 3);
    // 0.12 kg is below the 0.2 limit of the smallest class.
    const int32_t ammo = Ammo(0.12f);
    Fire(flak, ammo);
    Fire(flak, ammo);
    Fire(flak, ammo);
    // Three shots leave one entry: the first starts the sound and the later ones find it already
    // running.
    EXPECT_EQ(m_mgr->started, std::vector<std::string> { "multi_antiair_guns_L" });
    EXPECT_NE(m_station->m_nGunSoundId, -1);
    // Both shifts below start from this value, so the second check is 1.1 seconds after the shot
    // and not 2.0.
    const float lastShot = m_station->m_fGunSoundTime;

    // The station's frame stops it once more than a second has passed.
    m_station->m_fGunSoundTime = lastShot - 0.9f;
    m_station->DoUpdate();
    EXPECT_EQ(m_mgr->stops, 0);
    m_station->m_fGunSoundTime = lastShot - 1.1f;
    m_station->DoUpdate();
    EXPECT_EQ(m_mgr->stops, 1);
    // An id of -1 means that no gun sound is running, so the next shot would have to start a new
    // one.
    EXPECT_EQ(m_station->m_nGunSoundId, -1);
}

TEST_F(StationEffectsTest, theMachineGunInThePlayersHandsMakesNoStationSound)
{
    SWeapon* inHand = Gun(m_boat, 3);
    SWeapon* other = Gun(m_boat, 3);
    g_pSubControl->m_aMGs[0].pWeapon = inHand;
    // Both guns are of the same kind and on the same boat. The manual mark on the first is what
    // sets them apart.
    g_pSubControl->m_aMGs[0].bManual = true;
    g_pSubControl->m_aMGs[1].pWeapon = other;
    // The count has to cover both entries filled in above.
    g_pSubControl->m_nMGCnt = 2;
    const int32_t ammo = Ammo(0.12f);
    Fire(inHand, ammo);
    EXPECT_TRUE(m_mgr->started.empty());
    EXPECT_EQ(m_station->m_nGunSoundId, -1);
    // Its flash still shows; the boat's other gun is heard.
    EXPECT_EQ(Effects(), std::vector<std::string> { "eMuzzleAA" });
    Fire(other, ammo);
    EXPECT_EQ(m_mgr->started, std::vector<std::string> { "multi_antiair_guns_L" });
    // The guns belong to m_weapons, which TearDown empties before it deletes the sub control. With
    // the count at zero the entries that point to them are no longer in use.
    g_pSubControl->m_nMGCnt = 0;
}

TEST_F(StationEffectsTest, anEnemyGunWithinTenKilometresDropsTheCompressionToEight)
{
    struct Case
    {
        float range;
        int32_t compression;
    } cases[] = { { 9000.0f, 8 }, { 11000.0f, 32 } };
    for (const Case& c : cases) {
        // The first case leaves the compression at 8, so it is raised again for each case. The
        // check after it makes sure that 32 was accepted, or else the second case would prove
        // nothing.
        g_pSubControl->SetTimeCompression(32, true);
        ASSERT_EQ(g_pSubControl->GetTimeCompression(), 32);
        // The ship is on the other side from the boat, and the range that counts is that of the
        // ship firing: in the second case the first ship still lies at 9000 m, yet 32 is kept.
        Fire(Gun(Ship(c.range), 1), Ammo(4.0f));
        EXPECT_EQ(g_pSubControl->GetTimeCompression(), c.compression) << c.range;
    }
}

TEST_F(StationEffectsTest, aDepthChargeIsSeenUnderWaterAtItsDepthAndFromAboveAtTheSurface)
{
    struct Case
    {
        float cameraHeight;
        const char* effect;
        const char* sound;
        float height;
    } cases[] = {
        { -10.0f, "eDcUnderwater", "explo_dc_close_L", -40.0f },
        { 15.0f, "eDepthCharge", "explo_torp_impact_L", 0.0f },
    };
    for (const Case& c : cases) {
        ClearEffects();
        // Below zero the camera is under water. The transform is updated at once so that the
        // station sees the new height when the event arrives.
        m_camera.SetPosition(RVector3(0.0f, c.cameraHeight, 0.0f));
        m_camera.UpdateTransform(true);
        // The charge goes off at -40 in both cases; only the camera differs. Seen from below the
        // effect stays at -40, seen from above it is put at the surface, 0.
        Detonate(WORLD_EVENT_DC_DETONATION, 9, 0, -40.0);
        EXPECT_EQ(Effects(), std::vector<std::string> { c.effect });
        EXPECT_EQ(m_mgr->started, std::vector<std::string> { c.sound });
        // Stops the test unless there is exactly one effect, since the next line reads the first
        // height.
        ASSERT_EQ(EffectHeights().size(), 1u);
        EXPECT_NEAR(EffectHeights()[0], c.height, 0.5f) << c.effect;
    }
}

TEST_F(StationEffectsTest, aTorpedoHitBurstsTwiceAndBlowsUpOnceWithRoomInTheScene)
{
    SUnit* ship = Ship(600.0f);
    Hit(ship, 6);
    std::vector<std::string> effects = Effects();
    // Effects are counted by name, so their order does not matter. Case is ignored for the big
    // explosion because its name is spelled "eBigboom_base" in the list above.
    EXPECT_EQ(std::count(effects.begin(), effects.end(), "eTorpHit"), 2);
    EXPECT_EQ(std::count_if(effects.begin(), effects.end(),
                  [](const std::string& n) { return strcasecmp(n.c_str(), "eBigBoom_base") == 0; }),
        1);
    // Two bursts and one explosion make three, so no further effect may appear.
    EXPECT_EQ(effects.size(), 3u);
    EXPECT_EQ(m_mgr->started, std::vector<std::string> { "boat_impact_L" });
}

// The boat's own torpedo leaves its bubbles from the first point of its
// model's "Exhaust"; a model without one runs without a trail.
TEST_F(StationEffectsTest, theBoatsTorpedoTrailsBubblesFromItsModelsExhaust)
{
    const RVector3 tail(0.0f, 0.05f, -3.7f);
    // The same launch is run with and without the exhaust, so the data node is the one thing that
    // can account for the trail.
    for (bool exhaust : { true, false }) {
        SCOPED_TRACE(exhaust);
        ClearEffects();
        SUnit* torpedo
            = MakeTestUnit(UNIT_CAT_ORDNANCE, 40 + m_world->GetUnitCount(), "G7e", UNIT_ALIGN_AXIS);
        torpedo->GetPhysicsObject()->SetGeoPosition(m_boat->GetPhysicsObject()->GetGeoPosition(true));
        m_world->AddUnit(torpedo);
        RNode* model = kvtest::MakeNode(NODE_TRANSFORM, "G7");
        kvtest::MakeNode(NODE_TRANSFORM, "body", model);
        if (exhaust) {
            RDataNode* data = new RDataNode;
            data->SetName("Exhaust");
            data->SetVertexCount(2);
            data->GetVertex(0) = tail;
            // The second point lies at the other end, z = 3.6 against -3.7, so a trail set on the
            // wrong point fails the position check.
            data->GetVertex(1) = RVector3(0.0f, 0.0f, 3.6f);
            kvtest::MakeNode(NODE_DATA, "Exhaust", model, data);
        }
        // The object is local to one turn of the loop, while the torpedo stays in the world until
        // TearDown.
        RObject shown(0);
        shown.m_pNode = model;
        torpedo->GetPhysicsObject()->SetRenderObject(&shown);

        m_weapons.push_back(std::make_unique<SWeapon>(32, m_boat));
        SLaunchRecord shot;
        shot.pWeapon = m_weapons.back().get();
        SWorldEvent e;
        e.m_nKind = WORLD_EVENT_WEAPON_FIRED;
        e.m_pSubject = m_boat;
        e.m_pOther = shot.pWeapon;
        e.m_pPayload = &shot;
        // The launched unit travels in the event as a pointer turned into an integer, apart from
        // the weapon and the shot.
        e.m_nExtra = reinterpret_cast<intptr_t>(torpedo);
        m_station->OnSimEvent(&e);

        if (exhaust) {
            ASSERT_EQ(Effects(), std::vector<std::string> { "eTorpElectricTrail" });
            // The trail rides on the torpedo at the exhaust's point.
            const SObjectBase* trail = torpedo->GetPhysicsObject()->GetFirstParticle();
            ASSERT_NE(trail, nullptr);
            // The position is relative to the torpedo, so it can be compared directly with the
            // point in the model.
            const RVector3& at = trail->GetLocalPosition();
            EXPECT_FLOAT_EQ(at.x, tail.x);
            EXPECT_FLOAT_EQ(at.y, tail.y);
            EXPECT_FLOAT_EQ(at.z, tail.z);
        } else {
            EXPECT_TRUE(Effects().empty());
        }
        // Detached before the local object ends, or the torpedo would keep a pointer to it. The
        // model is then taken out of that object and deleted here by itself.
        torpedo->GetPhysicsObject()->SetRenderObject(nullptr);
        shown.m_pNode = nullptr;
        delete model;
    }
}

TEST_F(StationEffectsTest, aFullSceneShedsTheEffectsButKeepsTheSounds)
{
    SUnit* ship = Ship(600.0f);
    // Only the count is raised; the list itself stays empty. That is enough to make the scene look
    // full.
    m_scene.m_nSortedCnt = SCENE_SORT_MAX;
    Hit(ship, 3, Ammo(4.0f));
    // With room in the scene this 4 kg round would give "eOrdSplashMed", as 4 lies between 3 and
    // 20.
    Detonate(WORLD_EVENT_DETONATION, 3, Ammo(4.0f), 0.0);
    EXPECT_TRUE(Effects().empty());
    // The hit is reported before the detonation, and the sounds must come in that order.
    EXPECT_EQ(m_mgr->started, (std::vector<std::string> { "boat_impact_L", "explo_torp_impact_L" }));
    // Brings the count back in line with the empty list before TearDown clears the scene.
    m_scene.m_nSortedCnt = 0;
}

} // namespace
