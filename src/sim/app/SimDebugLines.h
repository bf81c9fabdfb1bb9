#pragma once

#include <cstdint>

struct UPoint;

// Eight lines of diagnostic text over the sim's screens, written with a printf
// call from anywhere in the sim. The application makes them at start-up and
// hides them; their texts stay current while hidden.
constexpr int32_t DEBUG_LINE_CNT = 8;
constexpr int32_t DEBUG_LINE_SPACING = 14;

// Makes the eight lines downwards from origin on the compositor's current
// layer; origin ends 112 pixels lower.
void CreateDebugLines(UPoint& origin);
void ShowDebugLines(bool show);
// Lines outside 0..7 are ignored; at most 255 characters are kept.
void DebugPrintf(int32_t line, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The text of a line, or null when the lines do not exist.
const char* GetDebugLineText(int32_t line);
// Forgets the lines (the compositor owns and deletes them), so that the next
// mission in this process makes its own.
void ResetDebugLines();
