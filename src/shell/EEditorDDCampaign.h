#pragma once

#include <cstddef>
#include <cstdint>

class EEditorDD;

// The award screens by award index.
extern const char* const c_aAwardScreens[10];

// The start-up after a campaign mission (-c): loads the career named in
// Shell.dat and scores the mission's results; the first screen is the
// debriefing, or "SetupMission" when the career's file was out of step.
void ContinueCampaign(EEditorDD* app, char* screen, size_t screenSize, int32_t* music);
// Moves the career on after its mission, once: the screen to open and its
// music piece (-1 none).
const char* AdvanceCampaign(int32_t* music);
// Hooks the careers into the front end's start-up and its screen table.
void RegisterCampaignScreens();
