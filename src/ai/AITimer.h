#pragma once

// A deadline on the simulation clock (SWorld::GetTime). A deadline of 0 or
// less means the timer is not running.
class AITimer
{
public:
    // Runs out seconds from now; a negative time makes it due at once.
    void Set(float seconds);
    void Stop() { m_fDeadline = 0.0f; }
    // Puts back a timer as a saved game held it: like Set, but a time
    // already run out stays run out by as much, so that the game saved again
    // holds the same.
    void Resume(float remaining);
    // The same for a timer saved as 0 when it was not running: 0 stops it.
    void Restore(float remaining);
    // Time left; 0 for a timer that is not running, negative once run out.
    float Remaining() const;
    // True when not running, or run out (the timer then stops).
    bool Check();
    // True when not running or run out; changes nothing.
    bool IsDue() const;
    // For periodic work: false when not running; true once run out (the
    // timer then stops, and the caller sets it again).
    bool CheckRunning();

    bool IsRunning() const { return m_fDeadline > 0.0f; }
    float GetDeadline() const { return m_fDeadline; }
    void SetDeadline(float deadline) { m_fDeadline = deadline; }

private:
    float m_fDeadline = 0.0f;
};
