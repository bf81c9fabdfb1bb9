#pragma once

#include <cstdint>

#include "ui/IDialog.h"

class ITxtOvly;
class SBase;
class SContact;
class SGeoPosition;
class SUnit;
class SUnitGroup;
struct SSightingReport;
struct WWIISObjective;
namespace kvshell {
class CKV2MapIcon;
}

// Lines of the panel.
constexpr int32_t CHART_INFO_TEXT_CNT = 11;
// The panel's string entries.
constexpr int32_t CHART_INFO_STRING_CNT = 32;

// The small panel of the charts that tells what the pointer rests on: a
// contact, a unit, a group, a land base, a sighting report or a navigation
// objective, in up to eleven lines from the panel's own formats. It hides
// itself as soon as the pointer touches it.
class CChartInfo : public IDialog
{
public:
    CChartInfo();
    ~CChartInfo() override;

    bool DoCreateInterface() override;
    void DoOverlayDown(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl) override;
    bool DoOverlayMove(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl) override;

    // Lines. A line past the eleventh is dropped and one longer than 511
    // characters is cut (both logged).
    void AddLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Entry n of the panel's strings with its arguments.
    void AddEntry(int32_t n, ...);
    void AddBlankLine();
    void ClearRest();
    void AddPositionLine(double longitude, double latitude);
    void AddRangeLine(float range);
    void AddRangeBearingLine(const SGeoPosition& position);

    void ShowContact(SContact* contact);
    void ShowUnit(SUnit* unit);
    void ShowGroup(SUnitGroup* group, bool detail);
    void ShowBase(SBase* base);
    void ShowReport(const SSightingReport* report);
    void ShowObjective(const WWIISObjective* objective);
    // An icon of the front end's bases map, from the panel's dialog strings.
    void ShowMapIcon(kvshell::CKV2MapIcon* icon);

    // The format entry n stands for: the layout's when it takes the
    // arguments the panel passes, else the panel's own text.
    const char* GetFormat(int32_t n) const;
    // The arguments entry n is given (letters as the message log's formats
    // use them).
    static const char* EntryArguments(int32_t n);
    // The built-in text of entry n.
    static const char* DefaultFormat(int32_t n);
    // The text of a line (for the station's tests and the panel's own).
    const char* GetLineText(int32_t line) const;
    bool IsLineShown(int32_t line) const;
    int32_t GetNextLine() const { return m_nTextOvlyCur; }
    // The player's boat the ranges and bearings are taken from; the world's
    // player unit when none is set.
    void SetPlayerUnit(SUnit* unit) { m_pPlayer = unit; }

    ITxtOvly* m_aTextOvlys[CHART_INFO_TEXT_CNT] = {};
    int32_t m_nTextOvlyCur = 0;

private:
    void CheckFormats();
    void AddDamageLine(SUnit* unit);
    void AddCourseSpeed(float headingRadians, float speed);
    SUnit* Player() const;
    bool TargetDataHidden() const;

    const char* m_apFormats[CHART_INFO_STRING_CNT] = {};
    SUnit* m_pPlayer = nullptr;
};
