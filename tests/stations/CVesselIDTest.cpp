// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include "stations/CVesselID.h"
#include "support/LookoutFixture.h"
#include "ui/IControl.h"
#include "ui/IImgOvly.h"
#include "ui/IMultiImage.h"

namespace {

// Checks the vessel book's page control and the view it remembers: the fixture opens the book, a
// test may close it early, and the statics that carry the view from one book to the next are
// cleared after each test.
class VesselIDTest : public kvtest::LookoutFixture
{
protected:
    void TearDown() override
    {
        if (m_pBook != nullptr)
            Close(m_pBook);
        CVesselID::ResetStatics();
        LookoutFixture::TearDown();
    }
    CVesselID& OpenBook()
    {
        m_pBook = new CVesselID(nullptr, &m_viewport, &m_camera);
        return Open(m_pBook);
    }
    CVesselID* m_pBook = nullptr;
};

TEST_F(VesselIDTest, ThePagesTurnOnAClickAndComeRoundAgain)
{
    CVesselID& book = OpenBook();
    EXPECT_FALSE(book.m_b3DView) << "the pages cover the screen";
    auto* pages = dynamic_cast<IMultiImage*>(book.FindControl(50));
    ASSERT_NE(pages, nullptr);
    // A page for every ship class of the bundled missions.
    ASSERT_EQ(pages->GetCount(), 5);
    EXPECT_EQ(pages->GetState(), 0);
    // Clicks 1 to 4 show pages 1 to 4; the fifth gives 5 % 5 = 0, the first page again.
    for (int click = 1; click <= 5; ++click) {
        pages->DoLButtonDown(pages->GetOverlay(), UPoint { 400, 300 }, false, false);
        EXPECT_EQ(pages->GetState(), click % 5) << click;
    }
}

TEST_F(VesselIDTest, TheBookOpensOnItsOwnViewAndKeepsTheOneItWasLeftWith)
{
    CVesselID& book = OpenBook();
    EXPECT_EQ(book.m_fYaw, 0.0f);
    EXPECT_EQ(book.m_fHeight, 18.0f);
    EXPECT_EQ(book.m_fDistance, 22.0f);
    EXPECT_TRUE(book.m_spArrow) << "the cursor set";
    // The book has to be closed before the statics are read, as they are what outlives it.
    Close(m_pBook);
    EXPECT_EQ(CVesselID::c_fElevation, 18.0f);
    EXPECT_EQ(CVesselID::c_fDistance, 22.0f);
}

} // namespace
