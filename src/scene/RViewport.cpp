/*
 * Builds a viewport around one screen rectangle, copied into the object.
 */
#include "scene/RViewport.h"

RViewport::RViewport(const URect& rect)
    : m_rRect(rect)
{
}

RViewport::~RViewport() = default;
