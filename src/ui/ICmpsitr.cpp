#include "ui/ICmpsitr.h"

#include "engine/PLog.h"
#include "render/BEngine.h"

ICmpsitr* g_pCmpsitr = nullptr;

bool ICmpsitr::c_bCursorEnabled = false;
int32_t ICmpsitr::c_nPointerX = 0;
int32_t ICmpsitr::c_nPointerY = 0;

ICmpsitr::ICmpsitr()
{
    m_nKind = 4;
}

ICmpsitr::~ICmpsitr() = default;

void ICmpsitr::WarnIfLocked() const
{
    if (m_bLocked)
        LogPrintf("*** Attempt to update compositer while locked!\n");
}

void ICmpsitr::ClearDirty()
{
    m_bRedrawPending = false;
}

void ICmpsitr::MarkDirty(const URect& rect)
{
    (void)rect; // every frame redraws the whole screen
    m_bRedrawPending = true;
}

void ICmpsitr::InvalidateAll()
{
    WarnIfLocked();
    if (g_pEngine == nullptr)
        return;
    URect screen;
    screen.Set(0, 0, g_pEngine->m_nWidth, g_pEngine->m_nHeight);
    MarkDirty(screen);
}

void ICmpsitr::MoveCursor(const UPoint& pt, bool shift, bool ctrl)
{
    if (!c_bCursorEnabled)
        return;
    const int32_t width = g_pEngine != nullptr ? g_pEngine->m_nWidth : 0;
    const int32_t height = g_pEngine != nullptr ? g_pEngine->m_nHeight : 0;
    UPoint p = pt;
    p.x = p.x < 0 ? 0 : (p.x > width ? width : p.x);
    p.y = p.y < 0 ? 0 : (p.y > height ? height : p.y);
    if (p.x == c_nPointerX && p.y == c_nPointerY)
        return;
    c_nPointerX = p.x;
    c_nPointerY = p.y;
    if (g_pTopHandler != nullptr)
        g_pTopHandler->DoMouseMove(p, shift, ctrl);
}
