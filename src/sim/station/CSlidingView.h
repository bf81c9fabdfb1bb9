#pragma once

#include <cstdint>

#include "ui/IDialog.h"

// The sliding view panel on the left screen edge (layout "SLView.dsf") of
// every station that allows panels: the view aids of the look-out stations.
// It only sends messages, which the stations act on: 3202 / 3203 the
// heading and pitch strips shown or not, 3204 and 3205 two view commands,
// 3207 following the running torpedo (after a switch to the external view)
// and 3208-3210 the external view's cameras. Its pin (603) holds it out;
// its lock (608) is a two-state button the stations read.
class CSlidingView : public IDialog
{
public:
    CSlidingView();
    ~CSlidingView() override;

    bool DoCreateInterface() override;
    void DoDestroyInterface() override;
    void DoUpdate() override;
    void DoControlActuate(int32_t controlId) override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;

    bool IsOpen() const;
    void SetOpen(bool open);
    // The station module the application opened; the panel enables the
    // buttons that module has a use for.
    void SetModule(int32_t module);

    // Shared with the look-out stations: whether their heading and pitch
    // strips are shown. Both on at program start.
    static bool AreHeadingStripsShown() { return c_bHeadingStrips; }
    static bool ArePitchStripsShown() { return c_bPitchStrips; }
    static void ResetStatics();

    int32_t m_nModule = 1;

private:
    void EnableButton(int32_t id, bool enabled);

    static bool c_bHeadingStrips;
    static bool c_bPitchStrips;
};
