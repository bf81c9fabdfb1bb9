#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/CClip.h"

// The settings of the random mission, each the selection of one control of
// the generator's screen. They last while the front end runs.
struct SRandomMissionSettings
{
    int32_t kind = 0; // 9401: convoy, warships, submarines
    int32_t period = 0; // 9402: early, middle, late
    int32_t area = 0; // 9403: the seven sea areas
    int32_t weather = 0; // 9404
    int32_t timeOfDay = 0; // 9405: dawn .. night
    int32_t size = 0; // 9406: small, medium, large
    int32_t escort = 0; // 9407: no, yes
    int32_t boatModel = 0; // 9408
    int32_t approach = 0; // 9409: ahead, abeam, astern
    // Which of the area's four points the boat starts at.
    int32_t variant = 0;
    // The area's point (degrees).
    float longitude = 0.0f;
    float latitude = 0.0f;
};

extern SRandomMissionSettings g_RandomMission;

// The random mission generator's screen and the mission it writes.
class CClipGen : public CClip
{
public:
    static constexpr int32_t ID_KIND = 9401;
    static constexpr int32_t ID_PERIOD = 9402;
    static constexpr int32_t ID_AREA = 9403;
    static constexpr int32_t ID_WEATHER = 9404;
    static constexpr int32_t ID_TIME = 9405;
    static constexpr int32_t ID_SIZE = 9406;
    static constexpr int32_t ID_ESCORT = 9407;
    static constexpr int32_t ID_MODEL = 9408;
    static constexpr int32_t ID_APPROACH = 9409;
    static constexpr int32_t AREA_CNT = 7;
    static constexpr int32_t BOAT_MODEL_CNT = 13;
    static constexpr int32_t KIND_SUBS = 2;

    explicit CClipGen(const char* dsfName);

    bool DoCreateInterface() override;
    void DoControlActuate(int32_t controlId) override;

    // The settings back to those of a freshly started front end.
    static void ResetSettings();
    // A new point of the area is drawn and the area's position taken.
    static void DrawVariant();
    static void TakeAreaPosition();
    static const char* GetBoatModelName(int32_t index);
    static bool IsAmericanArea(int32_t area);
    // The template file the settings choose ("BrConvoySmlNoEarly", no
    // extension).
    static void GetTemplateName(const SRandomMissionSettings& s, char* out, size_t size);
    // The position (degrees) and base heading of an area's point.
    static bool GetAreaPoint(int32_t area, int32_t variant, float& lon, float& lat, float& heading);

    // Each choice's click area: the layout's box around its word.
    void FitChoicesToBoxes();
    URect BoxAround(const URect& text) const;

private:
    void TakeChoice(int32_t controlId);
};

// Where the random mission is written, in the player's data tree.
constexpr const char RANDOM_MISSION_FILE[] = "Shell/Scenarios/Random/Random.sdf";

// The steps of the random mission, each drawing from the engine's generator
// in the order the mission's lines need them.
namespace RandomMission {
// yyyymmdd of the period (0 early, 1 middle, 2 late).
int32_t DrawDate(int32_t period);
// hhmm of a sunrise (or sunset) 15 minutes early, at the place and date.
int32_t SunTime(int32_t date, float lon, float lat, bool sunset);
int32_t DrawTime(int32_t timeOfDay, int32_t date, float lon, float lat);
// The template's lines with its groups' waypoints and its units placed
// around the point and turned by the heading (degrees); false when a group
// or unit comes before the template's Origin.
bool CopyTemplate(const std::string& text, float lon, float lat, float heading, std::string& out);
// The mission's title from its settings ("Random patrol: Convoy, North
// Atlantic"); empty without the front end's texts.
std::string Title(const SRandomMissionSettings& settings);
// The whole mission: the header, the player's boat and the template.
bool Write(const SRandomMissionSettings& settings, const std::string& templateText, std::string& out);
} // namespace RandomMission

// Writes the random mission (RANDOM_MISSION_FILE) from the settings and the
// template they choose; false, with a log line, when it cannot.
bool GenerateRandomMission();
