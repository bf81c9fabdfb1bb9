#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/PPath.h"
#include "engine/UString.h"

class PFile;
class UFileProfile;

constexpr int SCEN_GROUP_MAX = 128;
constexpr int SCEN_UNIT_MAX = 256;
constexpr int SCEN_OBJECTIVE_MAX = 32;
constexpr int SCEN_RADIO_MAX = 128;
constexpr int SCEN_BASE_MAX = 128;
constexpr int SCEN_SUBGROUP_MAX = 64;
constexpr int SCEN_ORDER_BLOCK_MAX = 255;
constexpr int SCEN_ORDER_INDEX_MAX = 15;
constexpr int SCEN_LINE_MAX = 255;
constexpr int SCEN_FILE_NAME_MAX = 63;

// Turns a scenario template into a playable scenario: draws which groups
// take part (mutually exclusive groups, groups present by chance, groups whose
// ships come from one of several group template files), writes the surviving
// groups and units under new consecutive numbers, places and turns the group
// templates' units at their group's location, and renumbers the references of
// objectives, radio events, bases and orders.
class CScenProcess1
{
public:
    // The output goes to outputFolder, or beside the input when it is null.
    CScenProcess1(const PPath& inputFolder, const char* inputName, const PPath& templateFolder,
        const char* outputName, const PPath* outputFolder);
    virtual ~CScenProcess1();
    CScenProcess1(const CScenProcess1&) = delete;
    CScenProcess1& operator=(const CScenProcess1&) = delete;

    // False, with no output written, when the template, a group template it
    // names or the output cannot be read or written.
    bool Process();

    struct Order
    {
        int block = 0;
        int index = 0;
        bool formation = false; // else Attack
        std::string text;
        float value = 0.0f;
        int unit = 0; // the template's unit number
        int resolved = 0; // the output's, 0 until known
    };
    struct Group
    {
        bool include = false;
        bool exclude = false;
        std::string templateFile;
        double x = 0.0, z = 0.0;
        float orientation = 0.0f;
        int newNumber = 0;
        std::vector<Order> orders;
    };
    struct Unit
    {
        bool keep = true;
        int newNumber = 0;
    };
    struct Objective
    {
        int triggerGroup = 0, surviveUnit = 0, destroyUnit = 0, destroyGroup = 0, reachUnit = 0,
            identifyUnit = 0, identifyGroup = 0;
    };
    struct Radio
    {
        int group = 0, unit = 0;
    };

    // What the run decided, for callers that look at it afterwards.
    const Group& GetGroup(int n) const { return m_aGroups[n - 1]; }
    const Unit& GetUnit(int n) const { return m_aUnits[n - 1]; }
    int GetUnitCount() const { return m_nUnitCnt; }
    int GetGroupCount() const { return m_nGroupCnt; }

private:
    void ReadMutexes();
    void ReadGroups();
    void ReadUnits();
    void ReadReferences();
    bool PassOne(const std::vector<std::string>& lines, std::string& out);
    void PassTwo(const std::vector<std::string>& lines, std::string& out);
    bool ExpandTemplate(int group, const std::vector<std::string>& lines, std::string& out);

    bool GroupExcluded(int g) const;
    bool UnitDropped(int u) const;
    int NewGroup(int g) const;
    int NewUnit(int u) const;

    std::unique_ptr<UFileProfile> m_pTemplate;
    // The group template being expanded.
    std::unique_ptr<UFileProfile> m_pTemplateFile;
    PPath m_InputFolder;
    std::string m_sInputName;
    PPath m_TemplateFolder;
    PPath m_OutputFolder;
    std::string m_sOutputName;
    std::unique_ptr<PFile> m_pWorkFile;
    std::unique_ptr<PFile> m_pOutputFile;
    int m_nUnitCnt = 0;
    int m_nGroupCnt = 0;
    Group m_aGroups[SCEN_GROUP_MAX];
    Unit m_aUnits[SCEN_UNIT_MAX];
    Objective m_aObjectives[SCEN_OBJECTIVE_MAX];
    Radio m_aRadios[SCEN_RADIO_MAX];
    int m_aBases[SCEN_BASE_MAX] = { 0 };
    int m_nBaseCnt = 0;
};

// The lines of a text as the template processor reads them: CR LF, CR or LF
// ends one, a line longer than 255 characters goes on as the next, and a
// ';' comment is cut with the blanks before it.
void SplitScenarioLines(const std::string& text, std::vector<std::string>& out);
