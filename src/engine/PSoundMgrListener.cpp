#include "engine/PLog.h"
#include "engine/PSoundMgr.h"
#include "engine/RMatrix3.h"
#include "engine/RVector3.h"
#include "scene/RObject.h"

// The listener rides on a render object (normally the camera): its world
// place and rotation become the listener's every frame.
void PSoundMgr::SetListenerFromObject(RObject* object)
{
    if (!object || !object->m_pTransform)
        FatalError(-1, "m_pTransform == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    object->UpdateTransform(false);
    RVector3 position = object->GetWorldPosition();
    RMatrix3 rotation = object->GetWorldMatrix();
    SetListener(position, rotation);
}
