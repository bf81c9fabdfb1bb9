#include "ai/AIGroupCmdr.h"

#include "ai/AIMessages.h"
#include "ai/AIUnit.h"
#include "world/SContact.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SUnit.h"

namespace {

// The course action's word for an intercept of the contact.
constexpr intptr_t INTERCEPT_CONTACT = 4028;
// How far ahead on the new course the guide is sent.
constexpr double COURSE_LEG = 10000.0;

} // namespace

// A course off a contact for the whole group (kind 203). The guide's unit AI
// is sent a point to make for (message 4023 carries a point): the contact's
// estimated position for an intercept, otherwise a point a leg ahead on the
// course off the contact's bearing.
bool AIGroupCmdr::MoveGuideOffContact(const AIOrder* order)
{
    AIUnit* guide = order && m_pGroup ? dynamic_cast<AIUnit*>(GuideAI()) : nullptr;
    SUnit* unit = guide ? guide->GetUnit() : nullptr;
    SObject* body = unit ? unit->GetPhysicsObject() : nullptr;
    if (!body)
        return false;
    SGeoPosition point;
    if (order->m_nValue3 == INTERCEPT_CONTACT) {
        SContact* contact = guide->GetContactForId((int32_t)order->m_nValue1);
        if (!contact)
            return false;
        point = contact->m_estimate;
    } else {
        float course = 0.0f;
        if (!guide->CourseOffContact(order, &course))
            return false;
        point = body->GetGeoPosition(true);
        point.Offset(course, COURSE_LEG);
    }
    guide->OnMessage((intptr_t)this, AIMSG_MOVE_TO, (intptr_t)&point);
    return true;
}
