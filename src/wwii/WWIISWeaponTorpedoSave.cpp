// The torpedo tubes' state block: the gun weapon's block, then the settings
// the next torpedo takes, closed by a size word. A block from a saved game or
// a peer that does not hold together is refused and leaves the tubes empty.

#include "wwii/WWIISWeaponTorpedo.h"

#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "systems/SProjectile.h"

#include <cmath>

int WWIISWeaponTorpedo::Store(PFile* file)
{
    int n = StoreState(file);
    for (const float* f : { &m_Settings.fDepth, &m_Settings.fSpeed, &m_Settings.fGyro, &m_Settings.fSpread,
             &m_fRunRange, &m_fPatternLength, &m_fTurnDiameter })
        n += WriteBigEndian32(file, f);
    n += WriteStateByte(file, m_bTurnSide ? 1 : 0);
    return WriteStateSize(file, n);
}

int WWIISWeaponTorpedo::Load(PFile* file)
{
    float values[7] = {};
    uint8_t side = 0;
    int n = 0;
    bool failed = false;
    {
        UStateReadScope scope(file);
        n = SWeapon::Load(file);
        if (!scope.Failed()) {
            for (float& f : values)
                n += ReadBigEndian(file, &f);
            n += ReadStateByte(file, &side);
            for (float f : values)
                if (!scope.Failed() && !std::isfinite(f))
                    STATE_READ_FAULT(file, "torpedo settings that are not numbers");
            // The settings never hold a torpedo shallower than its least depth.
            if (!scope.Failed() && values[0] < MIN_DEPTH)
                STATE_READ_FAULT(file, "torpedo running depth above the least");
            if (!scope.Failed() && side > 1)
                STATE_READ_FAULT(file, "torpedo turn side that is neither way");
            if (!scope.Failed())
                n = STATE_READ_SIZE(file, n);
        }
        if (scope.Failed()) {
            failed = true;
            LogPrintf("Torpedo tube block refused: %s\n", scope.GetError());
        }
    }
    if (failed) {
        ClearAfterRefusal();
        if (UStateReadScope::Find(file))
            STATE_READ_FAULT(file, "damaged torpedo tube block");
        return -1;
    }
    m_Settings.fDepth = values[0];
    m_Settings.fSpeed = values[1];
    m_Settings.fGyro = values[2];
    m_Settings.fSpread = values[3];
    m_fRunRange = values[4];
    m_fPatternLength = values[5];
    m_fTurnDiameter = values[6];
    m_bTurnSide = side != 0;
    return n;
}

void WWIISWeaponTorpedo::ClearAfterRefusal()
{
    for (SProjectile* p : m_aInFlight)
        if (!p->IsExternallyOwned())
            delete p;
    m_aInFlight.clear();
    m_aGunStateCells.clear();
    m_avMuzzleLocs.clear();
    m_nNumGuns = m_nReadyGuns = 0;
    m_nCurrentTube = m_nFiringGun = 0;
    m_pAmmoStore = nullptr;
    ClearAmmoInfo();
}
