#pragma once

#include <cstdint>

// The render engine interface every drawing subsystem talks to. This is the
// part the application frame needs (the screen fields, the window and the
// virtual destructor); the rest of the interface lives beside it.
class BEngine
{
public:
    BEngine() = default;
    virtual ~BEngine() = default;

    BEngine(const BEngine&) = delete;
    BEngine& operator=(const BEngine&) = delete;

    // Recover surfaces lost while the program was inactive.
    virtual void RestoreSurfaces() { }
    // The main window, as the platform layer's opaque handle; null when there is none.
    virtual void* GetWindow() { return nullptr; }
    // Width in pixels of a text in a font; the base has no fonts.
    virtual int32_t GetTextWidth(const char* text, int32_t font)
    {
        (void)text;
        (void)font;
        return 0;
    }

    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nDepth = 0;
    int32_t m_nScreenFormat = 0;
    bool m_bReady = false;
    bool m_bFullScreen = false;
};

extern BEngine* g_pEngine;
