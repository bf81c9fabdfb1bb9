#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/PFile.h"
#include "engine/PPath.h"
#include "engine/PSound.h"
#include "engine/PSoundMgr.h"
#include "engine/RVector3.h"
#include "engine/UStringList.h"
#include "port/Audio.h"
#include "render/BNormalColor.h"
#include "support/TempFolder.h"
#include "support/ToneWave.h"
#include "world/SGeoPosition.h"
#include "world/SGeoPositionFixed.h"

// The older position form: fixed angles of 2^30 units to 180 degrees.
TEST(FixedPositions, AnglesAndRoundTrip)
{
    struct Case
    {
        double degrees;
        int32_t units;
    };
    const Case cases[] = { { 90.0, 0x20000000 }, { -180.0, -0x40000000 }, { 0.0, 0 }, { 45.0, 0x10000000 } };
    for (const Case& c : cases) {
        EXPECT_EQ(DegreesToFixedAngle(c.degrees), c.units) << c.degrees;
        EXPECT_DOUBLE_EQ(FixedAngleToDegrees(c.units), c.degrees) << c.degrees;
    }
    TempFolder folder;
    PPath path;
    ASSERT_TRUE(path.Set(folder.Path().c_str(), nullptr));
    {
        PFile file(path, "pos.bin");
        ASSERT_TRUE(file.Create());
        ASSERT_TRUE(file.Open(FILE_PERM_READWRITE));
        SGeoPosition where;
        where.Set(-12.5, 46.25, 30.0);
        EXPECT_EQ(SaveFixedPosition(where, file), 16);
        EXPECT_EQ(WriteUnitVector(file, RVector3(0.0f, 1.0f, -1.0f)), 6);
        file.Close();
    }
    const std::string bytes = TempFolder::Read(folder / "pos.bin");
    ASSERT_EQ(bytes.size(), 22u);
    // Latitude first, big-endian.
    EXPECT_EQ(uint8_t(bytes[0]), 0x10);
    EXPECT_EQ(uint8_t(bytes[16]), 0x00);
    EXPECT_EQ(uint8_t(bytes[18]), 0x7F);
    EXPECT_EQ(uint8_t(bytes[19]), 0xFF);
    {
        PFile file(path, "pos.bin");
        ASSERT_TRUE(file.Open(FILE_PERM_READ));
        SGeoPosition back;
        EXPECT_EQ(LoadFixedPosition(back, file), 16);
        EXPECT_NEAR(back.GetLatitude(), 46.25, 1e-6);
        EXPECT_NEAR(back.GetLongitude(), -12.5, 1e-6);
        EXPECT_DOUBLE_EQ(back.GetHeight(), 30.0);
    }
}

TEST(NormalColours, AxesAndLimits)
{
    struct Case
    {
        float x, y, z;
        uint32_t colour;
    };
    const Case cases[] = {
        { 0.0f, 0.0f, 1.0f, 0x7F7FFF },
        { 1.0f, 0.0f, 0.0f, 0xFF7F7F },
        { -1.0f, -1.0f, -1.0f, 0x000000 },
        { 2.0f, 0.0f, 0.0f, 0xFF7F7F },
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeNormalColor(c.x, c.y, c.z), c.colour) << c.x << "," << c.y << "," << c.z;
}

// A folder's files by extension: at most 128, never a '~' work file.
TEST(FileLists, AddFilesCapsAndSkipsWorkFiles)
{
    TempFolder folder;
    for (int i = 0; i < 200; ++i)
        folder.Write("Patrol" + std::to_string(1000 + i) + ".sdf", "x");
    folder.Write("~Patrol.sdf", "x");
    folder.Write("Notes.txt", "x");
    PPath path;
    ASSERT_TRUE(path.Set(folder.Path().c_str(), nullptr));
    UStringList list;
    list.Add("kept");
    EXPECT_EQ(list.AddFiles(path, "sdf", true, true), 128);
    for (int i = 0; i < list.GetCount(); ++i) {
        EXPECT_NE(list.GetString(i)[0], '~');
        EXPECT_EQ(std::string(list.GetString(i)).find('.'), std::string::npos);
    }
    TempFolder few;
    few.Write("A.sdf", "x");
    few.Write("~A.sdf", "x");
    PPath fewPath;
    ASSERT_TRUE(fewPath.Set(few.Path().c_str(), nullptr));
    UStringList two;
    two.Add("kept");
    EXPECT_EQ(two.AddFiles(fewPath, "sdf", false, false), 2);
    EXPECT_STREQ(two.GetString(1), "A.sdf");
}

// The front end keeps a sound's pitch within 100..50000 Hz.
TEST(SoundPitch, ClampedForTheFrontEnd)
{
    port::AudioDevice* device = port::AudioOpenNullDevice();
    ASSERT_NE(device, nullptr);
    g_pDirectSound = device;
    TempFolder folder;
    folder.Write("tone.wav", ToneWave(22050, 22050, 440.0, 8000.0));
    const uint32_t saved = PSound::c_nPitchMaxHz;
    PSound::c_nPitchMaxHz = 50000;
    {
        PSound sound((folder / "tone").c_str(), false);
        ASSERT_TRUE(sound.HasBuffer());
        sound.Play(true);
        struct Case
        {
            int pitch;
            uint32_t hertz;
        };
        const Case cases[] = { { 256, 44100 }, { 370, 50000 }, { -2248, 100 }, { 0, 22050 } };
        for (const Case& c : cases) {
            sound.SetPitch(c.pitch);
            EXPECT_EQ(sound.m_pBuffer->GetFrequency(), c.hertz) << c.pitch;
        }
        sound.Stop();
    }
    PSound::c_nPitchMaxHz = saved;
    g_pDirectSound = nullptr;
    port::AudioCloseDevice(device);
}
