/*
 * Copies only the base part and sets both codes anew, as the type adds no data.
 */
#include "ai/AITacLandingShip.h"

AITacLandingShip::AITacLandingShip()
{
    m_uClassCode = CLASS_CODE;
    m_uComposition = COMPOSITION;
}

AITacLandingShip::AITacLandingShip(const AITacLandingShip& other)
    : AITacBasicVessel(other)
{
    m_uClassCode = CLASS_CODE;
    m_uComposition = COMPOSITION;
}
