#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/UString.h"
#include "shell/CKVWind.h"

class CResults;
class IListBox;
struct ResultsObjective;

// Which kinds of objectives were met and missed, over a mission's records.
constexpr uint32_t DEBRIEF_REQUIRED_MET = 1;
constexpr uint32_t DEBRIEF_REQUIRED_MISSED = 2;
constexpr uint32_t DEBRIEF_OPTIONAL_MET = 4;
constexpr uint32_t DEBRIEF_OPTIONAL_MISSED = 8;

// The debriefing after a mission: the text chosen from how it went, the
// objectives with their results and the ships and aircraft lost on each side;
// Continue goes on, "fly again" starts the same mission once more.
class CReturnFromSim : public CKVWind
{
public:
    // The ids of the layout.
    static constexpr int32_t ID_CONTINUE = 5011;
    static constexpr int32_t ID_SUCCESS_LIST = 5012;
    static constexpr int32_t ID_FLY_AGAIN = 5013;
    static constexpr int32_t ID_HEADING = 5014;
    static constexpr int32_t ID_DEFEAT_LIST = 5016;
    // How far the continue plate and the heading move aside on a defeat.
    static constexpr int32_t DEFEAT_SHIFT = -260;
    static constexpr int32_t LINE_MAX = 255;
    static constexpr int32_t WRAP_MARGIN = 8;
    static constexpr int32_t TITLE_MAX = 128;

    // The layout's strings by number.
    enum Text : int32_t {
        TEXT_NO_RESULTS = 0,
        TEXT_ACHIEVED = 1,
        TEXT_NOT_ACHIEVED = 2,
        TEXT_FIRST_FORMAT = 3,
        TEXT_LAST_FORMAT = 16,
        TEXT_REQUIRED = 14,
        TEXT_OPTIONAL = 15,
        TEXT_OBJECTIVES = 17,
        TEXT_SHIP_TYPES = 24,
        TEXT_SUBMARINE = 38,
        TEXT_AIRCRAFT_TYPES = 39,
        TEXT_VEHICLE = 45,
        TEXT_EMPLACEMENT = 46,
        TEXT_PERSONNEL = 47,
        TEXT_ENEMY_LOST = 48,
        TEXT_OWN_LOST = 49,
        TEXT_NEUTRAL_LOST = 50,
        // What became of the boat, by the game state the sim handed back.
        TEXT_FIRST_STATE = 51,
        TEXT_LAST_STATE = 59,
        // What the patrol does to the career.
        TEXT_CAREER_COUNTS = 60,
        TEXT_CAREER_SAIL_AGAIN = 61,
        TEXT_CAREER_GOES_ON = 62,
        TEXT_CAREER_NOT_SCORED = 63,
        TEXT_CAREER_AWARD = 64,
        TEXT_NOTHING_SUNK = 65,
        // The sim could not load the mission (its saved game) it was given.
        TEXT_NOT_LOADED = 66,
        // The ship and aircraft type numbers that run past their rows above
        // (merchants, tankers and minelayers; scouts and helicopters).
        TEXT_MORE_SHIP_TYPES = 67,
        TEXT_MORE_AIRCRAFT_TYPES = 70,
    };

    explicit CReturnFromSim(const char* dsfName);
    ~CReturnFromSim() override;

    bool DoCreateInterface() override;
    void DoControlActuate(int32_t controlId) override;

    static uint32_t SummaryBits(const CResults& results);
    // The number of the Deb<n>.txt text for a mission.
    static int32_t DebriefNumber(uint32_t bits, bool survived, float realism);
    // The conversions the objective format of a layout string takes ("sdsd"
    // and so on); null for a string that formats no objective.
    static const char* FormatArguments(int32_t format);

    // The line of one objective record; empty for a type that shows none.
    std::string ObjectiveLine(const ResultsObjective& objective) const;
    // The name of a unit type code from the layout's strings.
    const char* UnitTypeName(uint32_t code) const;
    // The unit name behind an identifier (nation in the top byte), from the
    // units database; empty when there is none.
    static std::string UnitName(uint32_t id);
    // The title of the mission Shell.dat names; empty without one.
    static UString MissionTitle();
    // Notes which of the layout's objective formats take their arguments; a
    // line whose format does not is shown as the format's plain text.
    void CheckFormats();
    bool FormatFits(int32_t format) const
    {
        return format >= 0 && format <= TEXT_LAST_FORMAT && m_abFormatFits[format];
    }

    bool m_bCampaign = false;
    // Whether Results.dat was read.
    bool m_bResultsRead = false;
    // The debriefing chosen (-1 for none) and whether it was a defeat.
    int32_t m_nDebriefing = -1;
    bool m_bDefeat = false;
    IListBox* m_pTextList = nullptr;

private:
    void Debrief(uint32_t bits, bool lost, float realism, const char* header);
    bool BoatAbandoned() const;
    void ShowSuccessLayout();
    void UseList(int32_t shown, int32_t hidden);
    void AddLine(const char* text);
    int32_t ListWidth() const;
    void AddWrappedFile(const char* name);
    void AddObjectives();
    // Whether any unit was listed as lost.
    bool AddUnitLists();
    // What became of the boat and, in a career, of the patrol.
    void AddOutcome();
    void AddCareerLine();
    // The text of a layout string past the ones every layout has; empty when
    // the layout has none.
    const char* OptionalString(int32_t n) const;
    const char* DialogString(int32_t n) const;
    void PlayMusicPiece(int32_t piece);

    std::unique_ptr<CResults> m_pOwnResults;
    CResults* m_pResults = nullptr;
    // Per format string: whether it takes the arguments it is given.
    bool m_abFormatFits[TEXT_LAST_FORMAT + 1] = {};
};
