#pragma once

// The war layer's torpedo tubes: one torpedo weapon stands for a group of
// tubes. It keeps the settings every torpedo takes with it out of the tube
// (running depth, speed, course, salvo spread, and for pattern runners the
// straight run, leg, turn diameter and turn side), says whether a salvo may
// go (launch depth, the torpedoes' gyro limits), counts down the run of the
// torpedoes it launched, and on a submarine loads and unloads its tubes
// through the boat's loading queue, one tube at a time.

#include "ai/AITorpedoOfficer.h"
#include "systems/SWeaponTorpedo.h"

class WWIISTorpedoLoadQueue;
class WWIISUnitOrdnance;

class WWIISWeaponTorpedo : public SWeaponTorpedo, public AITorpedoMount
{
public:
    // Speed table entries of a torpedo.
    static constexpr int eMAX_RANGESPEEDS = 3;
    // A torpedo runs no shallower than this, m.
    static constexpr float MIN_DEPTH = 1.0f;
    // A loading queue crew without the realistic reloads fills or empties a
    // tube in this many seconds.
    static constexpr float QUEUE_LOAD_TIME = 120.0f;

    WWIISWeaponTorpedo();
    explicit WWIISWeaponTorpedo(SUnit* unit);
    WWIISWeaponTorpedo(const WWIISWeaponTorpedo& source, SUnit* unit);
    ~WWIISWeaponTorpedo() override = default;

    bool LoadDefinition(UProfile* unitProfile, const char* section, UProfile* systemProfile) override;
    // The gyro of an aircraft's torpedo follows the aircraft; the gun
    // weapon's cycle; then the running torpedoes' run time counts down, and
    // a torpedo that has run its range is finished.
    void Update(float dt) override;
    // The gun weapon's block, the eight settings and a size word.
    int Load(PFile* file) override;
    int Store(PFile* file) override;

    // Loading and unloading: on a submarine of a war world through the
    // loading queue of the weapon's store, else every tube at once.
    void UpdateReload(float dt) override;
    // 0 when started, 1 when the queue is full and nothing was started.
    int StartLoading(int tube, uint32_t id, SAmmoStoreCell* cell) override;
    int StartUnloading(int tube);
    int Unload(int gun) override { return StartUnloading(gun); }
    // Seconds until the tube is loaded, the tubes queued before it included;
    // -1 when a tube on the way is never loaded (no load rate).
    float GetTimeToLoad(int tube);

    // A salvo fanned about the ordered course; the first torpedo leaves at once.
    void FireSalvo(int count, float value) override;
    // Enough ready tubes whose torpedoes can turn to the gyro setting, the
    // weapon working and laid, and a submarine no deeper than it may fire.
    bool CanFire(int count) override;

    // Settings; the ones the torpedo carries go to the selected tube's torpedo too.
    void SelectSpeedIndex(int i) override;
    float GetSpeed() override { return m_Settings.fSpeed; }
    // Ignored while the weapon fires.
    void SetFiringSettings(float depth, float speed, float gyro) override;
    // The speed alone, whether the weapon fires or not.
    void SetSpeed(float speed);
    void SetSpread(float spread) override { m_Settings.fSpread = spread; }
    float GetSpread() override { return m_Settings.fSpread; }
    void SetRunRange(float range);
    void SetPatternLength(float length);
    void SetTurnDiameter(float diameter);
    void SetTurnSide(bool increasing);
    float ClampToArcs(float angle, float scale) override;
    float GetRangeAtSpeed(float speed) override;
    // The largest gyro angle of the torpedo in the tube; 0 when it is empty.
    float GetMaxGyroAngle(int tube) const;
    // The director hands the salvo spread with each salvo.
    void SetTubeValue(float value) override { m_Settings.fSpread = value; }

    // The running unit of the torpedo in a tube; null when the tube is empty.
    WWIISUnitOrdnance* GetTubeOrdnance(int tube) const;
    int CountReadyTubes() const { return m_nReadyGuns; }

    // What the AI's torpedo officer asks of the tubes.
    void SetSpeedSetting(int32_t setting) override;
    float GetTorpedoSpeed() override { return GetSpeed(); }
    float GetRunRange(float speed) override { return GetRangeAtSpeed(speed); }
    void SetSolution(float depth, float speed, float course) override
    {
        SetFiringSettings(depth, speed, course);
    }
    bool IsReadyFor(int32_t tubes) override { return CanFire(tubes); }
    void SetSpreadAngle(float angle) override { SetSpread(angle); }
    float GetGyroAngle(float relativeCourse, float factor) override
    {
        return ClampToArcs(relativeCourse, factor);
    }
    int32_t CountLoadedTubes() override { return m_nReadyGuns; }

    // The settings a torpedo takes when it leaves the tube.
    float GetDepth() const { return m_Settings.fDepth; }
    float GetGyro() const { return m_Settings.fGyro; }
    void SetGyro(float gyro) { m_Settings.fGyro = gyro; }
    // What each torpedo takes with it as it leaves the tube.
    STorpedoSettings* GetTorpedoSettings() override { return &m_Settings; }
    float GetRunRangeSetting() const { return m_fRunRange; }
    float GetPatternLength() const { return m_fPatternLength; }
    float GetTurnDiameter() const { return m_fTurnDiameter; }
    bool GetTurnSide() const { return m_bTurnSide; }

    // Running depth (m, never above MIN_DEPTH), speed (m/s), absolute
    // course (rad) of the next torpedo, and the course step of a salvo;
    // each torpedo takes them as it leaves and adds the step to the course.
    STorpedoSettings m_Settings;
    float m_fRunRange = 3000.0f;
    float m_fPatternLength = 500.0f;
    float m_fTurnDiameter = 100.0f;
    // True: pattern turns with increasing heading.
    bool m_bTurnSide = true;

private:
    void DrawAimErrors();
    // The loading queue this weapon loads through; null when it loads every
    // tube at once (not a submarine of a war world, or no war store).
    WWIISTorpedoLoadQueue* GetLoadQueue() const;
    // Seconds a full load or unload of a tube of this weapon takes.
    float GetFullLoadTime() const;
    // Serves the head of the queue; false when it was not this weapon's.
    void ServeQueue(WWIISTorpedoLoadQueue& queue, float dt);
    // Drops every state a refused block may have left.
    void ClearAfterRefusal();
};
