/*
 * Checks that a section name with a trailing number picks the nth section of exactly that name,
 * and that the position remembered between lookups does not change the answer. The tests write
 * their own files, open them through a profile and read the Id key by way of a helper, which
 * yields <missing> when nothing is found.
 */
#include <gtest/gtest.h>

#include <string>

#include "ProfileTestSupport.h"
#include "engine/UNumberedProfile.h"

using kvprofile::ProfileTest;

namespace {

class UNumberedProfileTest : public ProfileTest
{
};

std::string Id(UFileProfile& profile, const char* section)
{
    char out[32];
    profile.GetString(section, "Id", out, "<missing>", (int)sizeof(out));
    return out;
}

} // namespace

TEST_F(UNumberedProfileTest, ANumberAddressesTheNthSectionOfItsName)
{
    // Letter case counts here: [unit] is no UNIT, so UNIT3 is u3 although its section is the
    // fourth of that spelling in any case.
    Write("layout.dsf",
        "[UNIT]\r\nId = u1\r\n"
        "[OVERLAY]\r\nId = o1\r\n"
        "[UNIT]\r\nId = u2\r\n"
        "[unit]\r\nId = lower\r\n"
        "[UNIT]\r\nId = u3\r\n"
        "[OVERLAY]\r\nId = o2\r\n");
    UNumberedProfile profile(Data(), "layout.dsf");
    ASSERT_TRUE(profile.Open());
    struct Case
    {
        const char* section;
        const char* id;
    };
    // In order, backwards, repeated and across two names, so that every
    // path of the cache is taken.
    const Case cases[] = {
        { "UNIT3", "u3" },
        { "UNIT0", "u1" },
        { "UNIT", "u1" },
        { "UNIT1", "u1" },
        { "UNIT2", "u2" },
        { "UNIT2", "u2" },
        { "UNIT3", "u3" },
        { "UNIT4", "<missing>" },
        { "UNIT2", "u2" },
        { "OVERLAY2", "o2" },
        { "UNIT3", "u3" },
        { "OVERLAY1", "o1" },
        { "unit1", "lower" },
        { "unit2", "<missing>" },
        { "Unit1", "<missing>" },
        { "UNIT1", "u1" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.id, Id(profile, c.section)) << c.section;
}

TEST_F(UNumberedProfileTest, ClosingForgetsTheCachedSection)
{
    Write("a.dsf", "[UNIT]\r\nId = a1\r\n[UNIT]\r\nId = a2\r\n");
    // There is one UNIT here and it sits behind another section, so a position kept from a.dsf
    // would give a wrong Id for UNIT1 or find a UNIT2.
    Write("b.dsf", "[X]\r\n[UNIT]\r\nId = b1\r\n");
    UNumberedProfile profile(Data(), "a.dsf");
    ASSERT_TRUE(profile.Open());
    EXPECT_EQ("a2", Id(profile, "UNIT2"));
    profile.Close();
    profile.SetFileName(Data(), "b.dsf");
    ASSERT_TRUE(profile.Open());
    EXPECT_EQ("b1", Id(profile, "UNIT1"));
    EXPECT_EQ("<missing>", Id(profile, "UNIT2"));
}
