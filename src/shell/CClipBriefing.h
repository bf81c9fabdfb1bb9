#pragma once

#include "shell/CClip.h"

// The briefing screen: the list of missions or saved games with the orders
// of the chosen one.
class CClipBriefing : public CClip
{
public:
    explicit CClipBriefing(const char* dsfName);

    // Fills the text list with the briefing of a scenario (the lines of
    // <root>/Text/<language>/<name>.txt wrapped to the list, empty lines
    // left out); false when the name is not a bare file name or the file
    // gives nothing.
    bool ShowBriefing(const UString& name);

protected:
    void OnSelection(int32_t position) override;
};
