#include "engine/PLog.h"
#include "engine/PSoundMgr.h"
#include "engine/RMatrix3.h"
#include "engine/RVector3.h"

// The listener rides on a render object (normally the camera): its world
// place and rotation become the listener's every frame.

#if __has_include("scene/RObject.h")
#include "scene/RObject.h"

void PSoundMgr::SetListenerFromObject(RObject* object)
{
    if (!object || !object->m_pTransform)
        FatalError(-1, "m_pTransform == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    object->UpdateTransform(false);
    RVector3 position = object->GetWorldPosition();
    RMatrix3 rotation = object->GetWorldMatrix();
    SetListener(position, rotation);
}

#else

// Until the scene graph is part of the build no render object exists, so
// nothing can be given here; anything that is must have a transform.
void PSoundMgr::SetListenerFromObject(RObject* object)
{
    (void)object;
    FatalError(-1, "m_pTransform == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
}

#endif
