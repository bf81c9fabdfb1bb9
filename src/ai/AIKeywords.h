#pragma once

#include "ai/AIObject.h"

// The vocabulary of doctrine files and mission orders: each table turns the
// words of one slot into the codes the AI stores, compares and saves. Every
// table ends with an empty word of value -1, so a word that is not in the
// table looks up as -1. The codes are part of the saved formats.

extern const AIKeyword g_aSituationTriggers[26];
extern const AIKeyword g_aCompositions[25];
extern const AIKeyword g_aActors[24];
extern const AIKeyword g_aActionKinds[44];
extern const AIKeyword g_aActionParams[55];
extern const AIKeyword g_aPrereqWords[35];
extern const AIKeyword g_aPostureFlags[5];
extern const AIKeyword g_aGroupStates[26];
extern const AIKeyword g_aOrderKinds[28];
extern const AIKeyword g_aFormations[19];
extern const AIKeyword g_aTargetClasses[9];
extern const AIKeyword g_aEngagementLevels[5];
extern const AIKeyword g_aObjectives[8];
extern const AIKeyword g_aMovementModes[5];
extern const AIKeyword g_aInitiativeLevels[4];
extern const AIKeyword g_aEmconModes[7];
extern const AIKeyword g_aSensorKinds[7];
extern const AIKeyword g_aBatteries[6];
extern const AIKeyword g_aAttackSources[3];
extern const AIKeyword g_aSpeedModes[3];
extern const AIKeyword g_aTelegraphOrders[11];
