#pragma once

#include <cstdint>

#include "sim/station/CStation.h"

class IListBox;

// The help screen (module 0): the mission stands still while the key
// commands of the sim are listed over an orbiting view of the boat. Leaving
// it restores the time compression it found. Layout "Help.DSF", key list
// "KeyCmd.txt" of the language's text folder.
class CHelp : public CStation
{
public:
    CHelp(RScene* scene, RViewport* viewport, RCamera* camera);
    ~CHelp() override;

    bool DoCreateInterface() override;
    void DoDestroyInterface() override;
    void DoReadScript(UNumberedProfile& profile) override;

    static CSimModule* CreateModule(
        int32_t id, bool host, RCamera* camera, RViewport* viewport, RScene* scene);
    // The key list's rows, columns split at TABs.
    static void LoadKeyCommands(IListBox* list);

    IListBox* m_pKeyCmd = nullptr;
    int32_t m_nSavedCompression = 1;
};
