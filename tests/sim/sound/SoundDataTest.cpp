/*
 * Checks the sound files that ship with the game, where other tests use made-up tones. One test
 * walks the sound table for effects, the other reads a list of crew phrases and looks for each in
 * both language folders. Both go through one small WAVE reader that returns no samples for a
 * missing or malformed file, so a single size check covers missing, broken and very short
 * recordings.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/sound/CSoundCtl.h"

namespace {

// The 16-bit samples of a staged WAVE file (empty when it is not one).
std::vector<int16_t> Samples(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> out;
    size_t data = bytes.find("data");
    if (bytes.compare(0, 4, "RIFF") != 0 || data == std::string::npos || data + 8 > bytes.size())
        return out;
    // Skips the 4-byte tag and the 4-byte length, then joins low and high byte. An odd last byte
    // is left out.
    for (size_t i = data + 8; i + 1 < bytes.size(); i += 2)
        out.push_back(int16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8)));
    return out;
}

const std::string c_sfx = std::string(KV_GAME_DIR) + "/Sim/SFX/";

} // namespace

// Every effect of the sound table is staged; loops end where they begin, so
// they join without a click.
TEST(SoundData, EveryTableSoundIsStagedAndLoopsJoinSmoothly)
{
    ResetSoundTable();
    for (int id = 1; id < SOUND_ID_COUNT; ++id) {
        const SSoundRow& row = c_aSounds[id];
        if (row.m_uFlags & SOUND_CTL_FLAG_VOICE)
            continue;
        std::vector<int16_t> s = Samples(c_sfx + "fx/" + row.m_sName + ".wav");
        ASSERT_GT(s.size(), 2000u) << row.m_sName;
        if (row.m_uFlags & SOUND_CTL_FLAG_LOOP) {
            int peak = 0;
            for (int16_t v : s)
                peak = std::max(peak, std::abs(int(v)));
            // The allowed step grows with loudness: a peak of 4000 permits less than 1064.
            EXPECT_LT(std::abs(int(s.back()) - int(s.front())), peak / 4 + 64) << row.m_sName;
        }
    }
}

// Every line of the phrase table is spoken in both languages.
TEST(SoundData, EveryCrewLineIsSpokenInBothLanguages)
{
    std::ifstream table(std::string(KV_SOURCE_DIR) + "/tools/voicegen/phrases.tsv");
    ASSERT_TRUE(table.good());
    std::string line;
    int lines = 0;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        int speaker = 0, phrase = 0;
        fields >> speaker >> phrase;
        // These two checks also keep the index into c_aVoiceFormats within its range.
        ASSERT_GE(speaker, SOUND_ID_VOICE_CAPTAIN) << line;
        ASSERT_LE(speaker, SOUND_ID_VOICE_ENG) << line;
        char name[32];
        std::snprintf(name, sizeof name, c_aVoiceFormats[speaker - SOUND_ID_VOICE_CAPTAIN], phrase);
        for (const char* language : { "German", "English" })
            EXPECT_GT(Samples(c_sfx + language + "/" + name + ".wav").size(), 2000u)
                << language << " " << name;
        ++lines;
    }
    // An empty table would otherwise pass without testing anything.
    EXPECT_GT(lines, 0);
}
