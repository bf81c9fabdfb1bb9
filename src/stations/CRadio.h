#pragma once

#include <cstdint>
#include <string>

#include "sim/station/CStation.h"

class IListBox;
class PFile;
struct CRadioMsg;
struct CRadioMsgParam;

// The radio room (module 12): the messages the boat received and sent this
// mission on two pages, the body of a received message from its message
// file, and the boat's reports (weather, contact, refuel request) sent now
// or, for weather and contacts, automatically. Layout "Radio.DSF".
class CRadio : public CStation
{
public:
    CRadio(RScene* scene, RViewport* viewport, RCamera* camera);
    ~CRadio() override;

    bool DoCreateInterface() override;
    void DoDestroyInterface() override;
    void DoReadScript(UNumberedProfile& profile) override;
    void DoControlActuate(int32_t controlId) override;
    void DoControlState(int32_t controlId, int32_t state) override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;

    static CSimModule* CreateModule(
        int32_t id, bool host, RCamera* camera, RViewport* viewport, RScene* scene);

    // What the rest of the sim calls: the program-wide lists and their
    // saved-game block.
    static int32_t AddToList(CRadioMsg* message, bool sent);
    static int32_t SaveMessages(PFile* file);
    static int32_t LoadMessages(PFile* file);

    // A message file's text filled with a message's parameters: each "%s"
    // takes the next parameter (empty once they are used up) and "%%" is a
    // "%". Without parameters the text stands as it is. Only the first four
    // parameters are used.
    static std::string FillTemplate(const char* text, const CRadioMsgParam* params, int32_t count);
    // The body of received message n from its file in "Messages"; false when
    // there is no such message, its name is no plain file name, or its file
    // is missing or empty.
    static bool GetMessageText(int32_t n, std::string& out);

    void ShowPage(int32_t page);
    void ShowMessage(int32_t n);
    int32_t GetPage() const { return m_nPage; }
    // Whether the radio can send: refused with the crew's word while it is
    // damaged or the boat is under water.
    bool RadioAvailable();

    IListBox* m_pMessageBox = nullptr;
    IListBox* m_pMessageList = nullptr;
    int32_t m_nPage = 0;
    float m_fOpenTime = 0.0f;
    int32_t m_nFont = -1;
};
