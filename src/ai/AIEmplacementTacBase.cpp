/*
 * Steps the commander through AICommander's update, bypassing AITacUnit's, then appraises its
 * tactical picture.
 */
#include "ai/AIEmplacementTacBase.h"

void AIEmplacementTacBase::Update(float dt)
{
    AICommander::Update(dt);
    m_tacSit.Appraise();
}
