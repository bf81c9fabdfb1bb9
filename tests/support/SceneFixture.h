#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/PPath.h"
#include "engine/UObjectStore.h"
#include "port/NullRender.h"
#include "render/BNullEngine.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RObject.h"
#include "scene/RTransform.h"
#include "support/RenderTestSupport.h"

namespace kvtest {

// The null engine in g_pEngine, the pointer table, the registry and an
// object store with the scene's record types, for one test.
class SceneFixture : public ::testing::Test
{
protected:
    SceneFixture()
        : m_engine(*new BNullEngine(640, 480, 32, false, port::NullRenderDefaultCaps()))
    {
        // On the heap: the fatal-error path deletes the engine in g_pEngine.
        g_pEngine = &m_engine;
        m_savedStore = g_pObjectStore;
        g_pObjectStore = &m_store;
        RegisterSceneRecords();
        RTransform::ClearCurrent();
    }
    ~SceneFixture() override
    {
        RMaterialLibrary::ReleaseDefaultMaterial();
        RTransform::ClearCurrent();
        g_pObjectStore = m_savedStore;
        delete &m_engine;
        g_pEngine = nullptr;
    }

    port::NullRender& Device() { return *m_engine.m_pDevice; }
    // The names of the recorded device calls, in order, that start with one of the prefixes.
    std::vector<std::string> Calls(const std::vector<std::string>& prefixes)
    {
        std::vector<std::string> out;
        for (const auto& c : Device().GetCalls())
            for (const auto& p : prefixes)
                if (c.op.compare(0, p.size(), p) == 0) {
                    out.push_back(c.op);
                    break;
                }
        return out;
    }

    RenderScope m_render;
    BNullEngine& m_engine;
    UObjectStore m_store;

private:
    UObjectStore* m_savedStore;
};

} // namespace kvtest
