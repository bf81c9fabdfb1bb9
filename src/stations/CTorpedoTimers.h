#pragma once

#include <cstdint>

class IRotImage;
class IWindow;

// The most run timers the torpedo director shows.
constexpr int32_t MAX_TORPEDO_TIMERS = 12;

// The run-timer hands of the torpedoes in the water, one per track of the
// boat, each a red copy of the dial's own hand turned back towards zero as
// the torpedo runs. The torpedo director station and the sliding
// torpedo-data panel keep one list each, in their own compositor layer.
class CTorpedoTimers
{
public:
    CTorpedoTimers() = default;
    ~CTorpedoTimers();
    CTorpedoTimers(const CTorpedoTimers&) = delete;
    CTorpedoTimers& operator=(const CTorpedoTimers&) = delete;

    // The dial's hand the timer hands copy.
    void SetTemplate(IRotImage* hand) { m_pTimer = hand; }
    // A hand for the track with that key, in the window's layer.
    void Add(int32_t key, IWindow* owner);
    // The hand of the key goes; a key without a hand is ignored.
    void Remove(int32_t key);
    // Every hand goes.
    void Clear();
    // One hand for each track the boat has (a torpedo fired before the
    // view opened shows its timer too).
    void AddForTracks(IWindow* owner);
    // Each hand at its torpedo's remaining run time.
    void Update();

    int32_t GetCount() const { return m_nTimers; }
    int32_t GetKey(int32_t i) const { return m_aKeys[i]; }
    IRotImage* GetHand(int32_t i) const { return m_apHands[i]; }

    // The hand's angle for a run of that many seconds launched at a mission
    // time, seen at another.
    static float HandAngle(float runTime, float launchTime, float now);

private:
    IRotImage* m_pTimer = nullptr;
    IRotImage* m_apHands[MAX_TORPEDO_TIMERS] = {};
    int32_t m_aKeys[MAX_TORPEDO_TIMERS] = {};
    int32_t m_nTimers = 0;
};
