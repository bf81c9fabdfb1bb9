#pragma once

#include <cstddef>
#include <cstdint>

class EEditorDD;

// The award screens by award index.
extern const char* const c_aAwardScreens[10];

// The start-up after a campaign mission (-c): loads the career named in
// Shell.dat and scores the patrol that was at sea; the first screen is the
// debriefing, or "SetupMission" when the career's file was out of step or
// the patrol was already scored and moved on.
void ContinueCampaign(EEditorDD* app, char* screen, size_t screenSize, int32_t* music);
// Texts of the shell's message dialog that the career's steps show.
constexpr int32_t MSG_CAREER_NOT_SAVED = 10;
constexpr int32_t MSG_NO_BOAT = 11;

// What leaving the debriefing does to a career: the screen to open (null:
// stay, the career is as it was), its music piece (-1 none) and a message to
// show first (-1 none).
struct CampaignStep
{
    const char* screen;
    int32_t music;
    int32_t message;
};
// Moves the career on from the patrol that came back, once, and writes it;
// a patrol that goes on leaves it where it is.
CampaignStep AdvanceCampaign();
// Hooks the careers into the front end's start-up and its screen table.
void RegisterCampaignScreens();
