/*
 * Exercises engine members that have little to do with one another: fixed-point positions, normal
 * colours, file lists, strings and tokens, paths, profiles and sound pitch. Tests that need files
 * write them into a temporary folder and reach it through a PPath or a plain path. Two tests
 * change shared state, one the case-sensitivity switch and the other the sound device with its
 * pitch limit, and they set it back at the end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/PFile.h"
#include "engine/PPath.h"
#include "engine/PSound.h"
#include "engine/PSoundMgr.h"
#include "engine/RVector3.h"
#include "engine/UFileProfile.h"
#include "engine/UString.h"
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
    // 45 degrees is a quarter of 180 and so a quarter of 2^30, which is 0x10000000. These angles
    // are power-of-two shares of the half turn, so both directions can be compared exactly.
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
        // Set takes longitude before latitude, while the file holds latitude first. The 16 bytes
        // here and the 6 of the unit vector make up the 22 checked below.
        EXPECT_EQ(SaveFixedPosition(where, file), 16);
        EXPECT_EQ(WriteUnitVector(file, RVector3(0.0f, 1.0f, -1.0f)), 6);
        file.Close();
    }
    const std::string bytes = TempFolder::Read(folder / "pos.bin");
    ASSERT_EQ(bytes.size(), 22u);
    // Latitude first, big-endian.
    EXPECT_EQ(uint8_t(bytes[0]), 0x10);
    // The unit vector starts at byte 16 with two bytes a component, so y begins at byte 18. Its
    // 1.0 is stored as 0x7FFF, the largest signed 16-bit value.
    EXPECT_EQ(uint8_t(bytes[16]), 0x00);
    EXPECT_EQ(uint8_t(bytes[18]), 0x7F);
    EXPECT_EQ(uint8_t(bytes[19]), 0xFF);
    {
        PFile file(path, "pos.bin");
        ASSERT_TRUE(file.Open(FILE_PERM_READ));
        SGeoPosition back;
        EXPECT_EQ(LoadFixedPosition(back, file), 16);
        // One angle unit is 180 / 2^30, about 1.7e-7 degrees, so the angles come back within a
        // tolerance while the height is exact.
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
    // A component maps to a byte with x in the highest one: -1 gives 0x00, 0 gives 0x7F and 1
    // gives 0xFF. The 2.0 row gives the same colour as 1.0, so input past the range is limited and
    // does not wrap.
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
    // With both flags true the names come back without their extension, hence the search for a
    // dot. With both false, as below, A.sdf keeps it.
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
    // The result is the length of the whole list, not the number of files added: "kept" and A.sdf
    // make 2.
    EXPECT_EQ(two.AddFiles(fewPath, "sdf", false, false), 2);
    EXPECT_STREQ(two.GetString(1), "A.sdf");
}

// Numbers as text, and the ends of strings.
TEST(FrontEndStrings, NumbersAndLastCharacters)
{
    // The smallest int is written as a subtraction because 2147483648 does not fit an int. It also
    // has no positive counterpart, so a conversion that simply negates would overflow on it.
    const int numbers[] = { 0, -7, 2147483647, -2147483647 - 1 };
    for (int n : numbers) {
        UString made(n);
        UString set("old");
        set.SetInt(n);
        EXPECT_STREQ(made.GetString(), std::to_string(n).c_str());
        EXPECT_STREQ(set.GetString(), std::to_string(n).c_str());
    }
    struct Case
    {
        const char* text;
        char last;
    };
    const Case cases[] = { { "", 0 }, { "x", 'x' }, { "Kaleun", 'n' } };
    for (const Case& c : cases)
        EXPECT_EQ(UString(c.text).LastChar(), c.last) << c.text;
    EXPECT_EQ(UString().LastChar(), 0);

    // Blanks and commas both separate tokens. "x" has no leading number and gives 0, "7abc" gives
    // the 7 it starts with, and index 4 is past the last token and gives 0.
    UTokenizer tokens("12 -3,x 7abc");
    const int values[] = { 12, -3, 0, 7, 0 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tokens.GetInt(i), values[i]) << i;
}

// Lookups in a list, and two lists sorted as pairs.
TEST(FrontEndStrings, ListLookupsAndPairedSorting)
{
    UStringList names;
    for (const char* n : { "U-47", "u-99", "", "U-47", "42" })
        names.Add(n);
    struct Case
    {
        const char* text;
        int index;
    };
    // "U-47" is in the list twice and the first index wins. The empty text is not found although
    // the list holds an empty entry at index 2.
    const Case cases[] = { { "U-47", 0 }, { "u-99", 1 }, { "U-99", -1 }, { "", -1 }, { "U-100", -1 } };
    for (const Case& c : cases) {
        EXPECT_EQ(names.Find(UString(c.text)), c.index) << c.text;
        EXPECT_EQ(names.Contains(UString(c.text)), c.index >= 0) << c.text;
    }
    g_bStringCaseSensitive = false;
    EXPECT_EQ(names.Find(UString("U-99")), 1);
    // The switch is global, so it must go back to true or later lookups in this process would
    // ignore case.
    g_bStringCaseSensitive = true;
    EXPECT_EQ(names.GetInt(4), 42);
    EXPECT_EQ(names.GetInt(0), 0);
    // An index past the end reads as 0, the same as text without a leading number.
    EXPECT_EQ(names.GetInt(9), 0);

    // The tonnage list is sorted; the names follow their numbers.
    for (int mode : { 0, 1 }) {
        UStringList tons, boats;
        for (const char* t : { "300", "100", "200" })
            tons.Add(t);
        for (const char* b : { "U-30", "U-10", "U-20" })
            boats.Add(b);
        tons.SortWith(mode, boats);
        const char* up[] = { "U-10", "U-20", "U-30" };
        for (int i = 0; i < 3; ++i) {
            // Mode 0 sorts upwards and mode 1 downwards. In mode 1 this index runs 2, 1, 0, so the
            // first row must be U-30 with 300.
            const int at = mode == 0 ? i : 2 - i;
            EXPECT_STREQ(boats.GetString(i), up[at]) << mode;
            EXPECT_EQ(tons.GetInt(i), 100 * (at + 1)) << mode;
        }
    }
    UStringList three, two;
    for (const char* t : { "c", "b", "a" })
        three.Add(t);
    two.Add("y");
    two.Add("x");
    // The lists have 3 and 2 entries and cannot be paired, so the order stays. A sort would have
    // put "a" and "x" first.
    three.SortWith(0, two);
    EXPECT_STREQ(three.GetString(0), "c");
    EXPECT_STREQ(two.GetString(0), "y");
}

// The folder of a file path, and a profile named only later.
TEST(FrontEndPaths, FolderOfAFileAndALateProfile)
{
    TempFolder folder;
    folder.Write("Realism.cfg", "[REALISM]\r\nDud=1\r\n");
    const std::string root = folder.Path();
    UString text;
    PPath(root.c_str()).GetFolder(text);
    // The folder text keeps its closing slash, and a path without one has its last part taken as
    // the file name.
    std::string parent = root.substr(0, root.rfind('/') + 1);
    EXPECT_EQ(std::string(text.GetString()), parent);
    // Either separator before the file name is accepted, and the folder comes back with a forward
    // slash.
    for (const std::string& file : { root + "/Realism.cfg", root + "\\Realism.cfg" }) {
        PPath of(file.c_str());
        EXPECT_TRUE(of.IsValid()) << file;
        of.GetFolder(text);
        EXPECT_EQ(std::string(text.GetString()), root + "/") << file;
    }
    PPath bare("Realism.cfg");
    // The text still holds the folder of the previous path here, so the check below also shows
    // that it gets emptied.
    bare.GetFolder(text);
    EXPECT_FALSE(bare.IsValid());
    EXPECT_TRUE(text.IsEmpty());
    const std::string tooLong = "/" + std::string(300, 'a') + "/x.cfg";
    EXPECT_FALSE(PPath(tooLong.c_str()).IsValid());

    UFileProfile profile;
    EXPECT_FALSE(profile.IsOpen());
    PPath path;
    ASSERT_TRUE(path.Set(root.c_str(), nullptr));
    profile.SetFileName(path, "Realism.cfg");
    ASSERT_TRUE(profile.Open());
    EXPECT_TRUE(profile.IsOpen());
    int dud = 0;
    EXPECT_TRUE(profile.GetInt("REALISM", "Dud", &dud, 0));
    EXPECT_EQ(dud, 1);
    profile.Close();
    EXPECT_FALSE(profile.IsOpen());
}

// The front end keeps a sound's pitch within 100..50000 Hz.
TEST(SoundPitch, ClampedForTheFrontEnd)
{
    port::AudioDevice* device = port::AudioOpenNullDevice();
    ASSERT_NE(device, nullptr);
    g_pDirectSound = device;
    TempFolder folder;
    folder.Write("tone.wav", ToneWave(22050, 22050, 440.0, 8000.0));
    // The limit is a static member shared by all sounds, so the old value is kept and put back
    // after the test.
    const uint32_t saved = PSound::c_nPitchMaxHz;
    PSound::c_nPitchMaxHz = 50000;
    {
        // The block ends the sound's life before the global device pointer is cleared and the
        // device closed.
        PSound sound((folder / "tone").c_str(), false);
        ASSERT_TRUE(sound.HasBuffer());
        sound.Play(true);
        struct Case
        {
            int pitch;
            uint32_t hertz;
        };
        // Pitch 0 keeps the wave's own 22050 Hz and 256 doubles it; 370 and -2248 run into the two
        // limits. The 0 row comes last to show that a pitch counts from the wave's own rate and
        // not from the previous setting.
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
