// A ship with a navigator, its unit AI and its captain, for the navigator
// tests: the unit AI and the captain note what they are told.
#pragma once

#include "support/ScratchFolder.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AICommander.h"
#include "ai/AINavigator.h"
#include "ai/AIUnit.h"
#include "engine/PFile.h"
#include "engine/UStateStream.h"
#include "systems/SPropulsion.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kvtest {

constexpr float c_fDegree = 3.14159265f / 180.0f;

struct NotedMessage
{
    intptr_t sender;
    uint32_t id;
    intptr_t param;
};

// The unit AI: notes messages and the depth-charge calls.
class NotingUnitAI : public AIUnit
{
public:
    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override
    {
        m_messages.push_back({ sender, id, param });
    }
    float PlanDepthChargePattern(int32_t maxCount, float spacing, int32_t* count) override
    {
        *count = maxCount;
        return maxCount * spacing * 0.5f;
    }
    bool StartDepthChargeDrop(int32_t count, float interval, float depth) override
    {
        m_drops.push_back({ (float)count, interval, depth });
        return true;
    }
    bool ChooseManeuverCourse(int32_t kind, SContact*, float* course, float* second) override
    {
        *course = kind == 201 ? 2.5f : 0.0f;
        *second = 0.0f;
        return kind == 201;
    }
    bool Has(uint32_t id) const
    {
        for (const NotedMessage& m : m_messages)
            if (m.id == id)
                return true;
        return false;
    }
    std::vector<NotedMessage> m_messages;
    std::vector<std::vector<float>> m_drops;
};

// The captain: notes messages (and the record of a range report).
class NotingCaptain : public AICommander
{
public:
    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override
    {
        m_messages.push_back({ sender, id, param });
        if (id == 4060 && param)
            m_range = *reinterpret_cast<const AIRangeReport*>(param);
    }
    std::vector<NotedMessage> m_messages;
    AIRangeReport m_range = { 0, 0, 0.0f };
};

class NavigatorFixture : public WorldFixture
{
protected:
    // The own ship, id 3, at the origin heading north, with a plot, engines
    // of 10 m/s, its unit AI and captain; the navigator is bound to all.
    void Crew(AINavigator* nav)
    {
        m_world->SetNow(100.0);
        m_nav = nav;
        m_unit = Ship(3, 0.0f, 0.0f, 0.0f, 0.0f);
        m_unit->m_pPlot = new SPlot(m_unit);
        m_unit->SetControlFlags(UNIT_CTRL_OWN_PLOT);
        m_plant = new SPropulsion(1, m_unit, 1);
        m_unit->AddSystem(m_plant);
        m_ai = new NotingUnitAI();
        m_ai->m_pUnit = m_unit;
        m_ai->m_pCmdr = &m_captain;
        m_captain.m_pUnitAI = m_ai;
        m_unit->SetAIObject(m_ai);
        m_ai->m_pNavigator = nav;
        nav->SetUnit(m_unit);
        nav->SetOwner(m_ai);
        nav->m_pCmdr = &m_captain;
        nav->SetPropulsion(m_plant);
    }
    void TearDown() override
    {
        if (m_unit)
            m_unit->SetAIObject(nullptr);
        delete m_ai;
        WorldFixture::TearDown();
    }
    // A ship of the own side at x east, z north (m), on a heading and speed.
    SUnit* Ship(int32_t id, float x, float z, float headingDeg, float speed, int32_t side = 1)
    {
        SUnit* u = MakeTestUnit(UNIT_CAT_SHIP, id, "ship", side);
        u->m_fMaxSpeed = 10.0f;
        Place(u, x, 0.0f, z, headingDeg, speed);
        m_world->AddUnit(u);
        return u;
    }

public:
    static void Place(SUnit* u, float x, float y, float z, float headingDeg, float speed)
    {
        SObject* b = u->GetPhysicsObject();
        b->SetLocalPosition(RVector3(x, y, z));
        b->SetOrientation(RVector3(0.0f, headingDeg * c_fDegree, 0.0f));
        RVector3 forward;
        b->GetForwardVector(forward, false);
        b->SetVelocity(forward * speed);
    }
    // A point of the world x east and z north of the origin.
    static SGeoPosition At(float x, float z)
    {
        SGeoPosition p;
        p.SetLocal(x, 0.0f, z);
        p.UpdateGeo();
        return p;
    }

protected:
    // A contact that tracks no unit, estimated at x, z and a height.
    SContact* Estimate(float x, float z, float height, float courseDeg = 0.0f, float speed = 0.0f)
    {
        SContact* c = m_unit->m_pPlot->AddContact(nullptr);
        c->m_estimate = At(x, z);
        c->m_estimate.SetHeight(height);
        c->m_fCourse = courseDeg * c_fDegree;
        c->m_fSpeed = speed;
        return c;
    }

    using Bytes = std::vector<uint8_t>;
    Bytes Save(AINavigator& nav, int* size = nullptr)
    {
        const std::string name = "out" + std::to_string(m_files++) + ".bin";
        {
            PFile f(m_folder.Path(), name.c_str());
            f.Create();
            f.Open(FILE_PERM_READWRITE);
            const int n = nav.Save(&f);
            if (size)
                *size = n;
        }
        return m_folder.ReadBytes(name);
    }
    bool Load(AINavigator& nav, const Bytes& bytes)
    {
        const std::string name = "in" + std::to_string(m_files++) + ".bin";
        m_folder.Write(name, bytes);
        PFile f(m_folder.Path(), name.c_str());
        f.Open(FILE_PERM_READ);
        UStateReadScope scope(&f);
        nav.Load(&f);
        return !scope.Failed();
    }

    AINavigator* m_nav = nullptr;
    SUnit* m_unit = nullptr;
    SPropulsion* m_plant = nullptr;
    NotingUnitAI* m_ai = nullptr;
    NotingCaptain m_captain;
    ScratchFolder m_folder;
    int m_files = 0;
};

} // namespace kvtest
