// ctest-labels: audio
// The listener rides on a render object: it hears from where the object is.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/PConfig.h"
#include "engine/PSoundMgr.h"
#include "scene/RCamera.h"
#include "scene/RObject.h"
#include "support/ExpectFatal.h"
#include "support/LogReset.h"

namespace {

TEST(SoundListener, FollowsTheWorldPlaceOfItsObject)
{
    ResetLogAndHome();
    g_pConfig = new PConfig;
    g_pSoundMgr = new PSoundMgr(0, 0);
    ASSERT_TRUE(g_pSoundMgr->IsReady());
    g_pSoundMgr->StartPrimary();
    g_pSoundMgr->CreateListener();

    // A camera 5 m ahead of a ship at (100, 0, 200) heading east.
    RObject ship(ROBJ_TRANSFORM);
    RCamera* camera = new RCamera;
    ship.AddChild(camera);
    ship.SetPosition(RVector3(100, 0, 200));
    ship.m_pTransform->SetAngles(RVector3(0, 3.14159265f / 2, 0));
    camera->RObject::SetPosition(RVector3(0, 8, 5));
    g_pSoundMgr->SetListenerFromObject(camera);
    EXPECT_NEAR(g_pSoundMgr->m_fListenerPos[0], 105.0f, 1e-3f);
    EXPECT_NEAR(g_pSoundMgr->m_fListenerPos[1], 8.0f, 1e-3f);
    EXPECT_NEAR(g_pSoundMgr->m_fListenerPos[2], 200.0f, 1e-3f);

    // The ship moves on; the listener follows at the next frame.
    ship.SetPosition(RVector3(300, 0, 200));
    ship.UpdateTransform(false);
    g_pSoundMgr->SetListenerFromObject(camera);
    EXPECT_NEAR(g_pSoundMgr->m_fListenerPos[0], 305.0f, 1e-3f);

    // An object without a transform cannot carry the listener.
    RObject flare(ROBJ_FREE);
    EXPECT_FATAL(g_pSoundMgr->SetListenerFromObject(&flare), "m_pTransform == 0");

    delete g_pSoundMgr;
    g_pSoundMgr = nullptr;
    delete g_pConfig;
    g_pConfig = nullptr;
}

} // namespace
