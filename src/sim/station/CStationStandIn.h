#pragma once

#include "sim/station/CStation.h"

// Stand-in modules until the stations, the lobby and the results dialogs
// land: each is a station opening a small layout naming its module, over the
// live 3D view for the stations that look out of the boat (with the target
// marker where the real station marks targets), on a plain panel for the
// others. The results stand-in keeps what the application hands it.
class CStationStandIn : public CStation
{
public:
    CStationStandIn(int32_t id, RCamera* camera, RViewport* viewport, RScene* scene);
    ~CStationStandIn() override;

    bool DoCreateInterface() override;
    void SetSaveName(const char* name) override;
    void SetSaveFolder(const char* folder) override;
    void MarkDone(bool done) override;

    // Whether the real module of this id shows the 3D view.
    static bool HasOutsideView(int32_t id);
    // Whether the real module of this id marks targets.
    static bool MarksTargets(int32_t id);

    int32_t m_nModule;
    char m_sSaveName[33] = "";
    char m_sSaveFolder[512] = "";
    bool m_bDone = false;
};

// Registers the stand-ins for every module id that has no creator yet.
void RegisterStandInModules();
