#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/UColor.h"
#include "engine/UStringList.h"

class CResults;
class IListBox;
struct WWIISObjective;
struct ResultsObjective;
struct ResultsUnitRecord;

// Texts of the results screens' own string lists, by index.
enum : int32_t {
    RESULTS_TEXT_TOTAL = 0,
    RESULTS_TEXT_ACHIEVED = 1,
    RESULTS_TEXT_NOT_ACHIEVED = 2,
    RESULTS_TEXT_OBJECTIVE = 3, // 3..16 by objective type
    RESULTS_TEXT_PRIMARY = 17,
    RESULTS_TEXT_SECONDARY = 18,
    RESULTS_TEXT_RETURN = 19,
    RESULTS_TEXT_CONTACTS = 20,
    RESULTS_TEXT_WEATHER = 21,
    RESULTS_TEXT_STATE = 22, // 22..30 by game state
    RESULTS_TEXT_ENEMY_LOSSES = 34,
    RESULTS_TEXT_OWN_LOSSES = 35,
    RESULTS_TEXT_NEUTRAL_LOSSES = 36,
    RESULTS_TEXT_CAUSE = 38, // 38 + cause
    RESULTS_TEXT_SCUTTLED = 43,
    RESULTS_TEXT_WEAPON = 46, // 46..53
    RESULTS_TEXT_SAVE_EXISTS = 54,
    RESULTS_TEXT_MERCHANT = 55,
    RESULTS_TEXT_WARSHIP = 56,
    RESULTS_TEXT_SAVED = 57,
    RESULTS_TEXT_SAVE_INVALID = 58,
    RESULTS_TEXT_RESULT_COLUMN = 59,
    RESULTS_TEXT_LOSS_COLUMNS = 60, // 60..62
    RESULTS_TEXT_VALUE_COLUMN = 63,
    RESULTS_TEXT_AIRCRAFT = 64, // 64..70, FIGHTER..HELICOPTER
    RESULTS_TEXT_AIRCRAFT_OBJECTIVE = 71,
    RESULTS_TEXT_SAVE_NOT_WRITTEN = 72,
    RESULTS_TEXT_CNT = 73,
};

constexpr int32_t RESULTS_COLUMN_CNT = 4;
// The longest text a row's first cell takes.
constexpr int32_t RESULTS_ROW_LENGTH = 255;

// What both results screens show in their four-column list: the objectives
// with their results, the losses of the three sides with the aircraft shot
// down and the tonnage sums, and the outcome line. The rows are built into
// four column lists (one entry per row in each) with a colour and a font per
// cell, and then handed to the list box.
class CResultsTable
{
public:
    CResultsTable();

    // The screen's texts. The texts that are printf formats are checked
    // against the arguments they are given; one that asks for others is
    // replaced by a plain text with those arguments (and logged), so that a
    // damaged layout cannot make the screen read past its arguments.
    // Returns how many were replaced.
    int32_t SetTexts(const UStringList& strings);
    // Text n; "" when the layout has none.
    const char* Text(int32_t n) const;
    // The arguments text n takes ('d' a number, 's' a text), null for a text
    // that is not a format.
    static const char* TextArguments(int32_t n);

    void Clear();
    // A row: the formatted text (at most 255 characters) in column 0 and a
    // blank in the others.
    void AddRow(const char* format, ...);
    void AddRowV(const char* format, va_list args);
    // One cell appended to one column, in the list's own colour unless one
    // is given (alpha 0: the list's), in the list's font unless one is given.
    void AddCell(int32_t column, const char* text, const UColor& color = UColor(0u), int32_t font = -1);
    // Text 1 in the favourable colour or text 2 in the unfavourable one.
    void AddResultCell(int32_t column, bool achieved);
    // A row of four lines of underscores.
    void AddSeparator();
    // Four cells in the heading font.
    void AddHeading(const char* a, const char* b, const char* c, const char* d);
    void AddBlankRow();

    // Destroyed aircraft of a side of one type (index 0..6, FIGHTER ..
    // HELICOPTER), and the text that counts them; another index is fatal.
    static int32_t GetAircraftKilled(
        const CResults& results, int32_t side, int32_t index, int32_t* textIndex);

    // The objectives of the player's side, primary first; returns whether
    // every primary one was achieved and tells whether the return to base
    // was (returnedHome).
    bool AddObjectiveSection(const CResults& results, int32_t playerSide, bool* returnedHome);
    // Enemy, own and neutral losses.
    void AddLossSections(const CResults& results, int32_t playerSide);
    // The outcome line of a game state (state 3 by the loss record) and
    // whether it reads as a success.
    void OutcomeText(int32_t state, char* out, int32_t size, bool* favourable) const;
    // Game state 0 with every primary objective met becomes 1, or 2 when the
    // boat returned to base.
    static int32_t RaiseState(int32_t state, bool allPrimaryMet, bool returnedHome);

    // The columns, colours and fonts into the list box.
    void ApplyTo(IListBox* list) const;

    int32_t GetRowCount() const { return m_aColumns[0].GetCount(); }
    const char* GetCell(int32_t row, int32_t column) const { return m_aColumns[column].GetString(row); }
    const UColor& GetCellColor(int32_t row, int32_t column) const { return m_aColors[column][(size_t)row]; }
    int32_t GetCellFont(int32_t row, int32_t column) const { return m_aFonts[column][(size_t)row]; }

    UStringList m_aColumns[RESULTS_COLUMN_CNT];
    std::vector<UColor> m_aColors[RESULTS_COLUMN_CNT];
    std::vector<int32_t> m_aFonts[RESULTS_COLUMN_CNT];
    UStringList m_Texts;
    UColor m_cFavourable;
    UColor m_cUnfavourable;
    // The font of the heading rows (-1: the list's, when it is not loaded).
    int32_t m_nHeadingFont = -1;

private:
    // One objective's row; its result as shown.
    bool AddObjectiveRow(const ResultsObjective& result, const WWIISObjective& objective);
    void AddLossRow(const ResultsUnitRecord& unit);
};
