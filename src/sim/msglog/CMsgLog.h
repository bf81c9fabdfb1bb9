#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/UPoint.h"
#include "engine/UStringList.h"
#include "ui/IDialog.h"

class IButton;
class IButtonBar;
class IControl;
class IEdCntr;
class IOverlay;
class ITxtOvly;
class SContact;
class SUnit;

// Lines of the log that a saved or loaded log file holds at most.
constexpr int32_t MSG_LOG_FILE_LINES = 100000;
// Characters of one log line.
constexpr int32_t MSG_LOG_LINE_LENGTH = 255;

// A sighting notice of the station: where and of what kind.
struct SLogSighting
{
    float m_fLongitude = 0.0f;
    float m_fLatitude = 0.0f;
    int32_t m_nKind = 0;
};

// A world event as the log reads it: its kind, its unit, the second unit of
// a collision and the event's two data values (the weapon kind of a hit, the
// base of a collision).
struct SLogWorldEvent
{
    int32_t m_nKind = 0;
    SUnit* m_pUnit = nullptr;
    SUnit* m_pOther = nullptr;
    int32_t m_aData[2] = { 0, 0 };
};

// The running log of the mission at the foot of every station: time-stamped
// lines from the crew, the world and the other players, one line while
// closed and several while open, with the mission clock, the time
// compression and its buttons, the station buttons, the scroll buttons, the
// target lamp and, in multiplayer, the chat entry.
class CMsgLog : public IDialog
{
public:
    CMsgLog();
    ~CMsgLog() override;

    // The mission's one log: made and opened as a handler (g_pMsgLog stays
    // null when its layout cannot be opened), and closed and deleted.
    static void CreateLog();
    static void DeleteLog();

    bool DoCreateInterface() override;
    void DoUpdate() override;
    void DoControlChange(int32_t controlId) override;
    void DoControlActuate(int32_t controlId) override;
    void Show(bool shown) override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;
    void DoReadScript(UNumberedProfile& profile) override;

    void AddLine(const char* text, bool indented);
    void AddCanned(int32_t n, ...);
    void AddCannedIndented(int32_t n, ...);
    void Expand(bool open);
    bool IsExpanded() const { return m_bExpanded; }
    // Logs/<name>.log, or <scenario>_<n>.log without a name; names must be
    // plain file names.
    bool WriteLogFile(const char* name);
    bool LoadLogFile(const char* name);
    // The lines of a log file's text: each cut to 255 characters, at most
    // MSG_LOG_FILE_LINES of them.
    static int32_t ParseLogText(const char* data, size_t size, UStringList& out);
    void UpdateStationBar();
    // The strip shows its lines again (after the ship's log changed them).
    void RedisplayLines() { ShowLines(); }

    // The log entries of the game.
    void LogWeaponFired(SUnit* unit, int32_t kind, int32_t number);
    void LogWaypoint(float longitude, float latitude);
    void LogSighting(const SLogSighting& sighting);
    void LogDate();
    void LogRadioMessage();
    void LogFirstOfficerReport(bool b);
    void LogCrewReport();
    void LogReport(int32_t n, int32_t value);
    void LogDiesels(bool on);
    void LogTelegraph(int32_t k);
    void LogCourseOrder(int32_t value);
    void LogRudderOrder(int32_t value);
    void LogDepthOrder(int32_t depth);
    void LogSystemState(int32_t s, bool damaged);
    void LogWorldEvent(const SLogWorldEvent& event);
    void LogContactReport(SContact* contact, int32_t message);
    static void FormatSquarePair(char* buffer, size_t size, const char* a, const char* b);

    // The time-compression text of a level: "1x" .. "2048x", "0x" for any
    // level that is not a power of two up to 2048.
    static const char* CompressionText(int32_t level);

    const UStringList& GetLines() const { return m_lines; }
    int32_t GetFirstShown() const { return m_nFirstShown; }
    int32_t GetLinesShown() const { return m_nLinesShown; }
    bool IsAnimating() const { return m_bAnimating; }
    ITxtOvly* GetLineOverlay(int32_t i) const { return (i >= 0 && i < 4) ? m_apLines[i] : nullptr; }
    const UPoint& GetLineBase() const { return m_ptBase; }
    int32_t GetSlideOffset() const { return m_nSlideOffset; }

    UStringList m_lines;
    int32_t m_nFirstShown = 0;
    bool m_bExpanded = false;
    bool m_bDateLogged = false;
    int32_t m_nDateDay = 0;
    bool m_bScrollUpHeld = false;
    bool m_bScrollDnHeld = false;
    uint32_t m_uLastScroll = 0;
    UPoint m_ptScrollDownClosed { 0, 0 };
    UPoint m_ptScrollDownOpen { 0, 0 };
    bool m_bAnimating = false;
    UPoint m_ptBase { 0, 0 };
    int32_t m_nSlideOffset = 17;
    uint32_t m_uSlideEnd = 0;
    uint32_t m_uHoldEnd = 0;
    IButtonBar* m_pStationBar = nullptr;
    IControl* m_pTimeHours = nullptr;
    IControl* m_pTimeMinutes = nullptr;
    IControl* m_pTimeSeconds = nullptr;
    ITxtOvly* m_pTimeCompText = nullptr;
    IButton* m_pTargetStatus = nullptr;
    ITxtOvly* m_pText = nullptr;
    IButton* m_pScrollUp = nullptr;
    IButton* m_pScrollDn = nullptr;
    ITxtOvly* m_apLines[4] = { nullptr, nullptr, nullptr, nullptr };
    int32_t m_nLineOverlays = 0;
    int32_t m_nLinesShown = 1;
    IEdCntr* m_pEditControl = nullptr;
    IButton* m_pSendTeam = nullptr;
    IButton* m_pSendAll = nullptr;
    IOverlay* m_pOvlyBgOpen1 = nullptr;
    IOverlay* m_pOvlyBgOpen2 = nullptr;
    IOverlay* m_pOvlyBgOpen3 = nullptr;
    IOverlay* m_pOvlyChatBg = nullptr;
    IOverlay* m_pOvlyStationBg = nullptr;
    IOverlay* m_pOvlyHide1 = nullptr;
    IOverlay* m_pOvlyHide2 = nullptr;
    IOverlay* m_pOvlyHide3 = nullptr;
    IControl* m_pCtlShrinkLog = nullptr;
    IControl* m_pCtlExpandLog = nullptr;
    IControl* m_pCtlStationBar = nullptr;

private:
    void ShowLines();
    void PlaceLines(int32_t offset);
    void StartAnimation(uint32_t now);
    void SendChat(bool toAll, bool fromButton);
    bool IsNetworkGame() const;
    void AddCannedV(int32_t n, bool indented, va_list args);
};

extern CMsgLog* g_pMsgLog;
