#pragma once

#include <cstddef>
#include <cstdint>

class SContact;
class SUnit;
class UStringList;

// The canned texts of the message log: numbered printf formats from the
// log's layout file, and the stock formatters built on them.

// Room of a formatted canned text, terminator included.
constexpr int32_t CANNED_TEXT_LENGTH = 512;

// The canned-text list; it lives as long as the program.
UStringList& GetCannedList();
// Takes a copy of the layout's strings. Every text is checked against the
// arguments its number is given; one that asks for others is replaced by a
// plain text of the right arguments, with a log line. Returns the count of
// texts replaced.
int32_t SetCannedTexts(const UStringList& strings);
// Back to an empty list (between missions and tests).
void ResetCannedTexts();
// Text n of the list, "" when there is no such text.
const char* CannedText(int32_t n);
// The arguments canned text n takes: a letter per argument, 's' a text,
// 'd' a whole number; a '?' after a letter makes it optional.
const char* CannedArguments(int32_t n);
// Whether a format asks for exactly those arguments.
bool FormatMatchesArguments(const char* format, const char* arguments);

// Text n formatted into the buffer, bounded by its room; "" for a missing
// number. Returns the length the whole text would have.
int32_t FormatCanned(char* buffer, size_t size, int32_t n, ...);

// "%d°%d'%c,%d°%d'%c": degrees and minutes of longitude (E/W) and latitude
// (N/S), both given in degrees.
void FormatPosition(float longitude, float latitude, char* buffer, size_t size);
// The mission's start date and time advanced by seconds, as "hh:mm".
void FormatClockTime(float seconds, char* buffer, size_t size);

const char* UnitTypeText(uint32_t typeCode);
const char* UnitTypeTextOfUnit(const SUnit* unit);
const char* CategoryText(uint32_t category);
const char* AlignmentText(const SUnit* unit);
const char* NationText(const SUnit* unit);
const char* NationTextOfName(const char* nation);
const char* SightingKindText(int32_t kind);
// s at least 2; a smaller s is fatal.
const char* SubSystemName(int32_t s);

const char* ContactSideText(const SContact* contact);
const char* ContactNationText(const SContact* contact);
const char* ContactTypeText(const SContact* contact);
void ContactDescription(const SContact* contact, char* buffer, size_t size);
// The contact's bearing from the player's boat in whole degrees, a multiple
// of 5 in 0..355; relative to the boat's heading when asked.
int32_t ContactBearing(SContact* contact, bool relative);
// A bearing in radians as the log reports it.
int32_t BearingDegrees(float radians);
