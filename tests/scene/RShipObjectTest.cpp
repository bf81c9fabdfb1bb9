// The render object of a ship: hull sections, damage and designation
// switches, funnel smoke, fires and their light, and effects hidden under
// high time compression.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/PConfig.h"
#include "scene/RCamera.h"
#include "scene/RLightObject.h"
#include "scene/RModelFile.h"
#include "scene/RPropellerNode.h"
#include "scene/RShipObject.h"
#include "scene/RSubmarineObject.h"
#include "scene/SObjectParticle.h"
#include "support/ShipModelFixture.h"
#include "systems/SSystem.h"

namespace {

using kvtest::MakeNode;

class ShipObject : public kvtest::ShipModelFixture
{
protected:
    // Runs the 15-second effects check at world time t.
    void CheckAt(RShipObject* ship, double t)
    {
        m_world->SetNow(t);
        ship->UpdateEffects();
    }
    static int Count(RParticleEmitter* const* slots, int n)
    {
        int c = 0;
        for (int i = 0; i < n; ++i)
            c += slots[i] != nullptr;
        return c;
    }
    // The plant burns in its engine room at a point along the hull.
    static SSystem* SetPlantFire(SUnit* unit, float z, bool burning)
    {
        SSystem* plant = unit->GetPropulsion();
        if (!plant->m_pSubObject) {
            plant->m_pSubObject = new SObject(nullptr, "engine room");
            plant->m_pSubObject->SetBoundingBox(-1, -1, -2, 1, 1, 2);
        }
        plant->m_pSubObject->SetLocalPosition(RVector3(0, 0, z));
        if (burning)
            plant->SetFlags(SYSTEM_FLAG_FIRE);
        else
            plant->ClearFlags(SYSTEM_FLAG_FIRE | SYSTEM_FLAG_FIRE_02 | SYSTEM_FLAG_FIRE_04);
        return plant;
    }
};

void ExpectBox(const RBoundingBox& b, const float e[6], const char* what)
{
    const float got[6] = { b.m_rXMin, b.m_rXMax, b.m_rYMin, b.m_rYMax, b.m_rZMin, b.m_rZMax };
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(got[i], e[i]) << what << " value " << i;
}

TEST_F(ShipObject, TheLoaderBuildsEachUnitCategoryItsOwnRoot)
{
    struct Case
    {
        int32_t category;
        const char* expected;
    };
    const Case cases[] = {
        { MODEL_CATEGORY_SHIP, "ship" },
        { MODEL_CATEGORY_SUBMARINE, "submarine" },
        { MODEL_CATEGORY_AIRCRAFT, "aircraft" },
        { 0x1000000, "plain" },
    };
    for (const Case& c : cases) {
        RNode* tree = ShipTree();
        std::unique_ptr<RObject> root(tree->CreateObject(TPtr<RMaterialLibrary>(), c.category));
        ASSERT_NE(root, nullptr);
        const char* kind = dynamic_cast<RSubmarineObject*>(root.get()) ? "submarine"
            : dynamic_cast<RShipObject*>(root.get())                   ? "ship"
            : dynamic_cast<RPropellerNode*>(root.get())                ? "aircraft"
                                                                       : "plain";
        EXPECT_STREQ(kind, c.expected) << std::hex << c.category;
        // Only the root: the nodes below stay plain objects.
        EXPECT_EQ(dynamic_cast<RShipObject*>(root->FindObject("r1hull")), nullptr);
    }
}

TEST_F(ShipObject, SectionBoxesComeFromTheHullsAndFromDecksOnlyWhileNoHullIsFound)
{
    RShipObject* full = Ship();
    full->BindParts();
    const float bow[6] = { -5, 5, -4, 9, 20, 60 }, mid[6] = { -5, 5, -4, 9, -20, 20 },
                stern[6] = { -5, 5, -4, 9, -60, -20 };
    ExpectBox(full->m_aSectionBoxes[0], bow, "hull bow");
    ExpectBox(full->m_aSectionBoxes[1], mid, "hull middle");
    ExpectBox(full->m_aSectionBoxes[2], stern, "hull stern");

    // Decks alone give a third of their height.
    RShipObject* decks = Ship(UNIT_CAT_SHIP, ShipTree(false, true));
    decks->BindParts();
    const float deckMid[6] = { -5, 5, 0, 12 * 0.33f, -20, 20 };
    ExpectBox(decks->m_aSectionBoxes[1], deckMid, "deck middle");

    // One hull node for the bow: the decks no longer count for the others.
    RNode* tree = ShipTree(false, true);
    SetBox(MakeNode(NODE_TRANSFORM, "r1hull", tree), 0, 4, -3, 7, 25, 55);
    RShipObject* bowOnly = Ship(UNIT_CAT_SHIP, tree);
    bowOnly->BindParts();
    const float hull1[6] = { 0, 4, -3, 7, 25, 55 }, zero[6] = { 0, 0, 0, 0, 0, 0 };
    ExpectBox(bowOnly->m_aSectionBoxes[0], hull1, "bow hull alone");
    ExpectBox(bowOnly->m_aSectionBoxes[1], zero, "middle without hull");
    ExpectBox(bowOnly->m_aSectionBoxes[2], zero, "stern without hull");

    // Funnels at most four, screws from the first point of each "cav_n".
    EXPECT_EQ(full->m_nSmokePointCnt, 2);
    EXPECT_FLOAT_EQ(full->m_avSmokePoints[1].z, -5.0f);
    ASSERT_EQ(full->m_nCavitationPointCnt, 2);
    EXPECT_FLOAT_EQ(full->m_avCavitationPoints[0].x, -2.0f);
    EXPECT_FLOAT_EQ(full->m_avCavitationPoints[1].x, 2.0f);
    // Found once: binding again changes nothing.
    full->BindParts();
    EXPECT_EQ(full->m_nSmokePointCnt, 2);
    EXPECT_EQ(full->m_nCavitationPointCnt, 2);
}

TEST_F(ShipObject, TheDesignationShowsItsThreeDigits)
{
    RShipObject* ship = Ship();
    const struct
    {
        int32_t number;
        uint32_t masks[3];
    } cases[] = {
        { 507, { 1u << 5, 1u << 0, 1u << 7 } }, { 42, { 1u << 0, 1u << 4, 1u << 2 } },
        { 999, { 1u << 9, 1u << 9, 1u << 9 } },
        { 1234, { 1u << 2, 1u << 3, 1u << 4 } }, // the last three digits
        { -7, { 1u << 2, 1u << 3, 1u << 4 } }, // no such number: unchanged
    };
    for (const auto& c : cases) {
        ship->SetDesignation(c.number);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ship->FindObject(("desig_" + std::to_string(i + 1)).c_str())->m_uSwitchMask, c.masks[i])
                << c.number << " digit " << i;
    }
    // A model without designation switches takes the number quietly.
    RNode* bare = MakeNode(NODE_TRANSFORM, "bare");
    TPtr<RNode> held;
    held = bare;
    std::unique_ptr<RObject> plain(bare->CreateObject(TPtr<RMaterialLibrary>(), MODEL_CATEGORY_SHIP));
    static_cast<RShipObject*>(plain.get())->SetDesignation(123);
}

TEST_F(ShipObject, DamageFindsItsSectionAlongTheHullAndSwitchesItsNodesPastATenth)
{
    RShipObject* ship = Ship();
    ship->BindParts();
    const struct
    {
        float z;
        int32_t section;
    } cases[] = { { 70, 0 }, { 20.01f, 0 }, { 20, 1 }, { 0, 1 }, { -20, 1 }, { -20.01f, 2 }, { -80, 2 } };
    for (const auto& c : cases)
        EXPECT_EQ(ship->SectionOf(c.z), c.section) << c.z;

    // Above the section's top the point comes down onto it.
    RVector3 high(0, 50, 0), low(0, 2, 0);
    ship->ApplyDamage(high, 4.0f);
    ship->ApplyDamage(low, 6.0f);
    EXPECT_FLOAT_EQ(high.y, 9.0f);
    EXPECT_FLOAT_EQ(low.y, 2.0f);
    EXPECT_FLOAT_EQ(ship->m_afSectionDamage[1], 10.0f);
    // Exactly a tenth of the capacity (100) is not yet past it.
    for (const char* name : { "X_l2Hull", "X_r2Hull", "X_Deck2" })
        EXPECT_NE(ship->FindObject(name)->m_uSwitchMask, 2u) << name;
    RVector3 more(0, 0, 5);
    ship->ApplyDamage(more, 0.5f);
    for (const char* name : { "X_l2Hull", "X_r2Hull", "X_Deck2" })
        EXPECT_EQ(ship->FindObject(name)->m_uSwitchMask, 2u) << name;
    for (const char* name : { "X_l1Hull", "X_r3Hull", "X_Deck1" })
        EXPECT_NE(ship->FindObject(name)->m_uSwitchMask, 2u) << name;

    // A deck switch without its companion "Deck%d" (names match in any
    // case) stays intact.
    RNode* tree = ShipTree(true, false);
    for (RNode* c = tree->m_pFirstChild; c; c = c->m_pNextSibling)
        if (std::strcmp(c->GetName(), "Deck3") == 0)
            c->SetName("Bridge");
    RShipObject* other = Ship(UNIT_CAT_SHIP, tree);
    other->BindParts();
    RVector3 aft(0, 0, -40);
    other->ApplyDamage(aft, 50.0f);
    EXPECT_EQ(other->FindObject("X_r3Hull")->m_uSwitchMask, 2u);
    EXPECT_NE(other->FindObject("X_Deck3")->m_uSwitchMask, 2u);
}

TEST_F(ShipObject, FunnelsSmokeWhileTheEnginesRunAndThePlayersOnlyWhenAsked)
{
    RShipObject* ship = Ship();
    ship->BindParts();
    CheckAt(ship, 10.0);
    EXPECT_EQ(Count(ship->m_apSmoke, SHIP_SMOKE_POINTS), 0) << "not before 15 s";
    CheckAt(ship, 16.0);
    ASSERT_EQ(Count(ship->m_apSmoke, SHIP_SMOKE_POINTS), 2);
    ASSERT_EQ(m_top.notices.size(), 2u);
    EXPECT_EQ(m_top.notices[0].first, (intptr_t)ship);
    EXPECT_EQ(m_top.notices[0].second, (intptr_t)ship->m_apSmoke[0]);
    EXPECT_EQ(ship->m_apSmoke[0]->m_pOwnerObject, ship);
    EXPECT_FLOAT_EQ(ship->m_apSmoke[0]->GetParticleObject()->GetLocalPosition().y, 18.0f);

    // The plant breaks down: the smoke stops at the next check.
    RParticleEmitter* first = ship->m_apSmoke[0];
    m_units[0]->GetPropulsion()->m_fCondition = 0.0f;
    CheckAt(ship, 32.0);
    EXPECT_EQ(Count(ship->m_apSmoke, SHIP_SMOKE_POINTS), 0);
    EXPECT_FALSE(first->IsLooping());

    // The player's ship smokes only with LODLocalSmoke on.
    PConfig* saved = g_pConfig;
    g_pConfig = new PConfig("KelvaneII");
    for (bool local : { false, true }) {
        g_pConfig->m_bLODLocalSmoke = local;
        RShipObject* own = Ship();
        own->BindParts();
        m_units.back()->SetControlFlags(UNIT_CTRL_HUMAN);
        CheckAt(own, 100.0);
        EXPECT_EQ(Count(own->m_apSmoke, SHIP_SMOKE_POINTS), local ? 2 : 0) << local;
        m_units.back()->ClearControlFlags(UNIT_CTRL_HUMAN);
    }
    delete g_pConfig;
    g_pConfig = saved;
}

TEST_F(ShipObject, ABurningSystemSetsItsSectionAblazeUntilTheFireIsOut)
{
    RShipObject* ship = Ship();
    ship->BindParts();
    SetPlantFire(m_units[0], -40.0f, true);
    CheckAt(ship, 16.0);
    EXPECT_EQ(ship->m_apFire[0], nullptr);
    EXPECT_EQ(ship->m_apFire[1], nullptr);
    ASSERT_NE(ship->m_apFire[2], nullptr);
    ASSERT_NE(ship->m_pBillow, nullptr);
    // The fire stands on the stern section's top, the billowing smoke amidships.
    const RVector3& fire = ship->m_apFire[2]->GetParticleObject()->GetLocalPosition();
    EXPECT_FLOAT_EQ(fire.y, 9.0f);
    EXPECT_FLOAT_EQ(fire.z, -40.0f);
    EXPECT_FLOAT_EQ(ship->m_pBillow->GetParticleObject()->GetLocalPosition().z, 0.0f);
    EXPECT_EQ(ship->m_apFire[2]->m_pOwnerObject, ship);

    // Outside every section box the system counts as amidships.
    SetPlantFire(m_units[0], 500.0f, true);
    CheckAt(ship, 32.0);
    EXPECT_EQ(ship->m_apFire[2], nullptr);
    EXPECT_NE(ship->m_apFire[1], nullptr);

    SetPlantFire(m_units[0], 0.0f, false);
    CheckAt(ship, 48.0);
    EXPECT_EQ(Count(ship->m_apFire, SHIP_SECTIONS), 0);
    EXPECT_EQ(ship->m_pBillow, nullptr);

    // Network states and unknown sections.
    const bool states[3] = { true, false, true };
    ship->SetFires(states);
    EXPECT_NE(ship->m_apFire[0], nullptr);
    EXPECT_NE(ship->m_apFire[2], nullptr);
    EXPECT_EQ(ship->StartFire(3), -1);
    EXPECT_EQ(ship->StartFire(-1), -1);
    EXPECT_EQ(ship->StartFire(0), 0);

    // A sinking ship's effects all stop.
    ship->StartSmokeScreen();
    ASSERT_NE(ship->m_pSmokeScreen, nullptr);
    CheckAt(ship, 100.0); // the plant runs: funnel smoke as well
    ship->HandleEvent(m_units[0], EVENT_UNIT_SUNK, 0);
    EXPECT_EQ(Count(ship->m_apFire, SHIP_SECTIONS), 0);
    EXPECT_EQ(Count(ship->m_apSmoke, SHIP_SMOKE_POINTS), 0);
    EXPECT_EQ(ship->m_pBillow, nullptr);

    // A submarine never burns this way.
    RSubmarineObject* boat = Ship<RSubmarineObject>(UNIT_CAT_SUBMARINE);
    boat->BindParts();
    SetPlantFire(m_units.back(), 0.0f, true);
    CheckAt(boat, 200.0);
    EXPECT_EQ(Count(boat->m_apFire, SHIP_SECTIONS), 0);
    EXPECT_EQ(Count(boat->m_apSmoke, SHIP_SMOKE_POINTS), 0) << "no funnel";
}

TEST_F(ShipObject, TheFireLightStaysWithAFireAndOtherHoldersGiveItUp)
{
    RShipObject* ship = Ship();
    ship->BindParts();
    // A failed lend switches the light off.
    ship->LendFireLight(nullptr);
    EXPECT_TRUE(ship->m_pFireLight->m_uFlags & RLIGHT_FLAG_OFF);
    EXPECT_EQ(ship->m_pFireLight->m_nType, RLIGHT_POINT);
    EXPECT_FLOAT_EQ(ship->m_pFireLight->m_fRange, 100.0f);
    EXPECT_FLOAT_EQ(ship->m_pFireLight->m_aAttenuation[1], 0.005f);

    SGeoPosition here;
    RParticleEmitter* flash = SObjectParticle::CreateEffect("eFlash", &here, nullptr, nullptr);
    m_scene.AddSortedObject(flash);
    ship->HandleEvent(flash, ROBJ_EVENT_LIGHT_WANTED, (intptr_t)flash);
    EXPECT_EQ(ship->m_pLightHolder, flash);
    EXPECT_EQ(ship->m_nLightLent, 1);
    EXPECT_NE(flash->m_pLight, nullptr);

    ship->StartFire(0);
    RParticleEmitter* fire = ship->m_apFire[0];
    ship->HandleEvent(fire, ROBJ_EVENT_LIGHT_WANTED, (intptr_t)fire);
    EXPECT_EQ(ship->m_pLightHolder, fire) << "the flash gives the light up";
    EXPECT_EQ(flash->m_pLight, nullptr);
    EXPECT_NE(fire->m_pLight, nullptr);

    ship->StartFire(1);
    ship->HandleEvent(ship->m_apFire[1], ROBJ_EVENT_LIGHT_WANTED, (intptr_t)ship->m_apFire[1]);
    ship->LendFireLight(flash);
    EXPECT_EQ(ship->m_pLightHolder, fire) << "a fire keeps it";

    // The fire goes out: the light is free again.
    m_scene.RemoveSortedObject(fire);
    delete fire;
    EXPECT_EQ(ship->m_pLightHolder, nullptr);
    EXPECT_EQ(ship->m_nLightLent, 0);
    EXPECT_EQ(ship->m_apFire[0], nullptr);
    ship->LendFireLight(flash);
    EXPECT_EQ(ship->m_pLightHolder, flash);
    // A stopped holder lets go of it, though its light may burn on.
    flash->Stop();
    EXPECT_EQ(ship->m_pLightHolder, nullptr);
    EXPECT_EQ(ship->m_nLightLent, 0);
    EXPECT_EQ(ship->m_pLightUser, flash);
    // The ship goes first: the light leaves the stopped effect's hands.
    m_world->RemoveUnit(m_units[0]);
    delete m_units[0];
    EXPECT_EQ(flash->m_pLight, nullptr);
    EXPECT_EQ(flash->m_pOwnerObject, nullptr);
}

TEST_F(ShipObject, HighCompressionHidesTheEffectsAndTheyStartAgainFromNothing)
{
    RShipObject* ship = Ship();
    ship->BindParts();
    SetPlantFire(m_units[0], 0.0f, true);
    CheckAt(ship, 16.0);
    RParticleEmitter* fire = ship->m_apFire[1];
    ASSERT_NE(fire, nullptr);
    for (int i = 1; i <= 20; ++i) {
        m_world->SetNow(16.0 + 0.2 * i);
        fire->GetParticleObject()->Update(false);
    }
    const int burning = fire->GetParticleCount();
    EXPECT_GT(burning, 3);

    RCamera camera;
    camera.SetPosition(RVector3(0, 20, -300));
    camera.LookAt(RVector3(0, 0, 0));
    m_world->m_nCurCompression = 32;
    ship->Draw(&camera, nullptr);
    EXPECT_FALSE(fire->m_uFlags & ROBJ_FLAG_VISIBLE);
    EXPECT_LT(fire->GetParticleCount(), burning) << "its particles dropped";
    m_world->m_nCurCompression = 16;
    ship->Draw(&camera, nullptr);
    EXPECT_TRUE(fire->m_uFlags & ROBJ_FLAG_VISIBLE);
    EXPECT_EQ(ship->m_apFire[1], fire);
    // An object out of view hides them as well.
    ship->m_uFlags &= ~ROBJ_FLAG_VISIBLE;
    ship->Draw(&camera, nullptr);
    EXPECT_FALSE(fire->m_uFlags & ROBJ_FLAG_VISIBLE);
}

TEST_F(ShipObject, FineDetailFadesWithDistance)
{
    TPtr<RMaterialLibrary> lib;
    lib = new RMaterialLibrary(4);
    for (uint32_t flags : { MAT_ANTIALIAS, MAT_ANTIALIAS, 0u }) {
        RMaterial m;
        m.m_uFlags = flags;
        lib->AddCopy(m);
    }
    RNode* tree = ShipTree();
    SUnit* u = MakeTestUnit(UNIT_CAT_SHIP, 90);
    m_world->AddUnit(u);
    RShipObject* ship = static_cast<RShipObject*>(tree->CreateObject(lib, MODEL_CATEGORY_SHIP));
    u->GetPhysicsObject()->SetRenderObject(ship);
    ship->m_pOwner = u->GetPhysicsObject();
    ship->m_uFlags |= ROBJ_FLAG_VISIBLE;
    RCamera camera;
    camera.SetPosition(RVector3(0, 0, -200));
    camera.LookAt(RVector3(0, 0, 0));
    ship->Draw(&camera, nullptr);
    // 200 m away: 1 - 0.7; the first entry and plain materials stay as they are.
    EXPECT_EQ(lib->GetMaterial(0)->m_cDiffuse.GetAlpha(), RMaterial().m_cDiffuse.GetAlpha());
    EXPECT_NEAR(lib->GetMaterial(1)->m_cDiffuse.GetAlpha(), 0.3f * 255.0f, 1.0f);
    EXPECT_TRUE(lib->GetMaterial(1)->m_uFlags & MAT_ALPHA_BLEND);
    EXPECT_FALSE(lib->GetMaterial(2)->m_uFlags & MAT_ALPHA_BLEND);
    camera.SetPosition(RVector3(0, 0, -400));
    camera.LookAt(RVector3(0, 0, 0));
    ship->Draw(&camera, nullptr);
    EXPECT_EQ(lib->GetMaterial(1)->m_cDiffuse.GetAlpha(), 0);
    EXPECT_FLOAT_EQ(ship->m_vDrawnPosition.z, ship->GetWorldPosition().z);
}

// A part of the ship that notes how opaque the hull's material is when the
// ship draws it.
class HullProbe : public RObject
{
public:
    explicit HullProbe(RMaterialLibrary* lib)
        : RObject(1)
        , m_pLib(lib)
    {
        m_uFlags |= ROBJ_FLAG_VISIBLE;
    }
    void Draw(RCamera*, RDeferredList*) override
    {
        const RMaterial* hull = m_pLib->GetMaterial(0);
        m_aSeen.push_back((hull->m_uFlags & MAT_ALPHA_BLEND) ? hull->m_cDiffuse.GetAlpha() : 255);
    }
    RMaterialLibrary* m_pLib;
    std::vector<int> m_aSeen;
};

TEST_F(ShipObject, AShipComesIntoSightAndLeavesItThroughAFade)
{
    TPtr<RMaterialLibrary> lib;
    lib = new RMaterialLibrary(2);
    lib->AddCopy(RMaterial());
    SUnit* u = MakeTestUnit(UNIT_CAT_SHIP, 91);
    m_world->AddUnit(u);
    auto* ship = static_cast<RShipObject*>(ShipTree()->CreateObject(lib, MODEL_CATEGORY_SHIP));
    u->GetPhysicsObject()->SetRenderObject(ship);
    ship->m_pOwner = u->GetPhysicsObject();
    auto* probe = new HullProbe(lib.Get());
    ship->AddChild(probe);
    RCamera camera;
    camera.SetPosition(RVector3(0, 0, -200));
    camera.LookAt(RVector3(0, 0, 0));
    // World time, whether the watch sees the ship, and how much of the hull
    // the picture shows (-1: the ship is not drawn).
    struct Step
    {
        double t;
        bool sighted;
        int alpha;
    };
    const Step steps[] = {
        { 100.0, true, 255 }, // seen from the start: there at once
        { 110.0, false, 255 }, // lost: still there
        { 129.0, false, 255 }, // 29 s after the last sighting
        { 131.0, false, 127 }, // halfway out
        { 133.0, false, -1 }, // gone
        { 134.0, true, 63 }, // sighted again: a quarter in after 1 s
        { 136.0, true, 191 },
        { 138.0, true, 255 },
    };
    for (const Step& step : steps) {
        m_world->SetNow(step.t);
        if (step.sighted)
            ship->m_uFlags |= ROBJ_FLAG_VISIBLE;
        else
            ship->m_uFlags &= ~ROBJ_FLAG_VISIBLE;
        probe->m_aSeen.clear();
        ship->Draw(&camera, nullptr);
        if (step.alpha < 0) {
            EXPECT_TRUE(probe->m_aSeen.empty()) << "drawn at " << step.t;
        } else {
            ASSERT_EQ(1u, probe->m_aSeen.size()) << "not drawn at " << step.t;
            EXPECT_NEAR(step.alpha, probe->m_aSeen[0], 2) << "at " << step.t;
        }
        // The library is its sister ships' too: it is left as it was found,
        // and so is the game's flag.
        EXPECT_EQ(255, lib->GetMaterial(0)->m_cDiffuse.GetAlpha()) << step.t;
        EXPECT_FALSE(lib->GetMaterial(0)->m_uFlags & MAT_ALPHA_BLEND) << step.t;
        EXPECT_EQ(step.sighted, (ship->m_uFlags & ROBJ_FLAG_VISIBLE) != 0) << step.t;
    }
}

} // namespace
