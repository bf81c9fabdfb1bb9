/*
 * Clicks through a control that shows one frame of an image per state, and checks the state, the
 * overlay's UV corners and the dialog's reports. States count from 0 while the layout counts from
 * 1, so UV1 belongs to state 0 and Default=17 to state 16.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ControlDialog.h"
#include "ui/IImgOvly.h"
#include "ui/IMultiImage.h"

namespace {

using Reports = std::vector<std::string>;
using kvtest::ReportingDialog;

class MultiImages : public kvtest::ControlDialogTest
{
};

// Three frames, 16 pixels apart down the 64 x 64 image.
const char* const c_sSwitch = R"([CONTROL]
Type=MULTI
ID=8
Image=Parts
Count=3
Bounds=10,10,26,26
UV1=0,0,16,16
UV2=0,16,16,32
UV3=0,32,16,48
Action=Switch
)";

TEST_F(MultiImages, ClicksCycleTheFramesAndActuate)
{
    ReportingDialog& dialog = Open(c_sSwitch);
    IMultiImage* multi = Control<IMultiImage>(8);
    ASSERT_NE(multi->GetOverlay(), nullptr);
    std::vector<int32_t> states;
    std::vector<float> tops;
    for (int i = 0; i < 4; ++i) {
        Click(15, 15);
        states.push_back(multi->GetState());
        tops.push_back(multi->GetOverlay()->m_fV0);
    }
    // The fourth click has wrapped past the third frame. Each top is the frame's first row over
    // the image height: 16 / 64 = 0.25 and 32 / 64 = 0.5.
    EXPECT_EQ(states, (std::vector<int32_t> { 1, 2, 0, 1 }));
    EXPECT_EQ(tops, (std::vector<float> { 0.25f, 0.5f, 0.0f, 0.25f }));
    Frame();
    const Reports reports = dialog.Take();
    EXPECT_EQ(std::count(reports.begin(), reports.end(), "actuate 8"), 4);
    EXPECT_EQ(std::count(reports.begin(), reports.end(), "action Switch"), 4);
}

TEST_F(MultiImages, ADisabledSwitchIgnoresClicks)
{
    Open(c_sSwitch);
    IMultiImage* multi = Control<IMultiImage>(8);
    multi->Enable(false);
    Click(15, 15);
    EXPECT_EQ(multi->GetState(), 0);
}

TEST_F(MultiImages, CountIsCappedAndMissingFramesShowTheWholeImage)
{
    Open("[CONTROL]\nType=MULTI\nID=8\nImage=Parts\nCount=20\nBounds=0,0,8,8\nUV2=0,16,16,32\nDefault=17\n");
    IMultiImage* multi = Control<IMultiImage>(8);
    EXPECT_EQ(multi->GetCount(), MULTI_IMAGE_FRAMES_MAX);
    // The initial state 16 is beyond the frames: the picture stays.
    EXPECT_EQ(multi->GetState(), 16);
    EXPECT_FLOAT_EQ(multi->GetOverlay()->m_fV1, 1.0f);
    // A click in state 16 wraps to 0, and the next reaches state 1, whose UV2 starts at 16 / 64 =
    // 0.25. State 2 has no UV3, so its corners run from 0 to 1.
    Click(4, 4);
    EXPECT_EQ(multi->GetState(), 0);
    Click(4, 4);
    EXPECT_FLOAT_EQ(multi->GetOverlay()->m_fV0, 0.25f);
    multi->SetState(2, false);
    EXPECT_FLOAT_EQ(multi->GetOverlay()->m_fV0, 0.0f);
    EXPECT_FLOAT_EQ(multi->GetOverlay()->m_fU1, 1.0f);
}

TEST_F(MultiImages, WithoutCountOrImageThereIsNoPicture)
{
    Open("[CONTROL]\nType=MULTI\nID=8\nImage=Parts\n[CONTROL]\nType=MULTI\nID=9\nCount=2\nImage=Missing\n");
    // Control 8 lacks a count and control 9 an image. The state change and the press only have to
    // return without an overlay to work on.
    for (int id : { 8, 9 }) {
        IMultiImage* multi = Control<IMultiImage>(id);
        EXPECT_EQ(multi->GetOverlay(), nullptr);
        multi->SetState(1, false);
        multi->DoLButtonDown(nullptr, UPoint { 0, 0 }, false, false);
    }
}

} // namespace
