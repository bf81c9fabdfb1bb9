/*
 * Keeps the one clip rectangle for 2D blits, trims blit rectangles against it, and turns
 * DirectDraw and COM result codes into English text. SetBlitClip writes the rectangle, GetBlitClip
 * reads it back, and ClipBlit works with whatever was set last, so the clip has to be set before
 * the blits it should affect. The rectangle is shared by all callers, and a change made for one
 * blit holds for later ones until the next SetBlitClip. The error lookup stands apart: it reads a
 * constant table and touches no clip state.
 */
#include "render/BDDHelpers.h"

namespace {

// Left and top inclusive, right and bottom exclusive; the last column and row
// are kept beside them.
struct BlitClip
{
    // The defaults cover a 640 by 480 screen, so ClipBlit has a usable rectangle even before the
    // first SetBlitClip.
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 640;
    int32_t bottom = 480;
    // Must stay one less than right, just as lastY must stay one less than bottom: 640 gives 639.
    // SetBlitClip keeps both pairs in step, so change the rectangle through it and not field by
    // field.
    int32_t lastX = 639;
    int32_t lastY = 479;
};

BlitClip s_clip;

struct ErrorText
{
    // The whole 32-bit result is compared. In the DirectDraw entries the low 16 bits are the
    // error's own number, so 0x8876000A is number 10.
    uint32_t code;
    const char* text;
};

// The lookup scans from the top, so the entries need no sorting, but a code listed twice would
// only give its first text. Codes may share a text, as 0x8007000E and 0x8876017C do, so a text
// cannot be turned back into its code.
const ErrorText c_aErrors[] = {
    { 0x80004001u, "Action not supported." },
    { 0x80004005u, "Generic failure." },
    { 0x80070057u, "One or more of the parameters passed to the callback function are incorrect." },
    { 0x8007000Eu, "DirectDraw does not have enough memory to perform the operation." },
    { 0x88760005u, "This object is already initialized." },
    { 0x8876000Au, "This surface can not be attached to the requested surface." },
    { 0x88760014u, "This surface can not be detached from the requested surface." },
    { 0x88760028u, "Support is currently not available." },
    { 0x88760037u, "An exception was encountered while performing the requested operation." },
    { 0x8876005Au, "The height of the rectangle is not a multiple of the required alignment." },
    { 0x8876005Fu, "The primary surface request does not match the existing primary surface." },
    { 0x88760064u, "One or more of the capability bits passed to the callback are incorrect." },
    { 0x8876006Eu, "DirectDraw does not support the provided clip list." },
    { 0x88760078u, "DirectDraw does not support the requested mode." },
    { 0x88760082u, "DirectDraw received a pointer that was not a valid DirectDraw object." },
    { 0x88760091u, "The pixel format was invalid as specified." },
    { 0x88760096u, "The rectangle provided was invalid." },
    { 0x887600A0u, "The operation could not be carried out because one or more surfaces are locked." },
    { 0x887600AAu, "There is no 3D hardware present." },
    { 0x887600B4u, "The operation could not be carried out because there is no alpha hardware available." },
    { 0x887600CDu, "No clip list is available." },
    { 0x887600D2u, "The operation could not be carried out because there is no colour conversion hardware." },
    { 0x887600D4u, "A create function was called before the cooperative level was set." },
    { 0x887600D7u, "The surface does not currently have a colour key." },
    { 0x887600DCu, "There is no hardware support for the destination colour key." },
    { 0x887600DEu, "No DirectDraw support is possible with the current display driver." },
    { 0x887600E1u, "The operation requires exclusive mode, which the application does not have." },
    { 0x887600E6u, "Flipping visible surfaces is not supported." },
    { 0x887600F0u, "There is no GDI present." },
    { 0x887600FAu, "The operation could not be carried out because there is no mirroring hardware." },
    { 0x887600FFu, "Requested item was not found" },
    { 0x88760104u, "The operation could not be carried out because there is no overlay hardware." },
    { 0x88760118u, "The operation could not be carried out because there is no raster operation hardware." },
    { 0x88760122u, "The operation could not be carried out because there is no rotation hardware." },
    { 0x88760136u, "The operation could not be carried out because there is no stretching hardware." },
    { 0x8876013Cu, "The surface is not in a 4-bit colour palette and the operation requires one." },
    { 0x8876013Du, "The surface is not in a 4-bit colour index palette and the operation requires one." },
    { 0x88760140u, "The surface is not in 8-bit colour mode and the operation requires it." },
    { 0x8876014Au, "The operation could not be carried out because there is no texture mapping hardware." },
    { 0x8876014Fu, "There is no hardware support for operations synchronised to the vertical blank." },
    { 0x88760154u, "There is no hardware support for z-buffer blits." },
    { 0x8876015Eu, "The hardware cannot order overlay surfaces by depth." },
    { 0x88760168u, "The hardware needed for the operation has already been allocated." },
    { 0x8876017Cu, "DirectDraw does not have enough memory to perform the operation." },
    { 0x8876017Eu, "The hardware does not support clipped overlays." },
    { 0x88760180u, "Only one colour key can be active at a time for overlays." },
    { 0x88760183u,
        "Access to this palette is being refused because the palette is already locked by another thread." },
    { 0x88760190u, "No source colour key was specified for this operation." },
    { 0x8876019Au, "This surface is already attached to the surface it is being attached to." },
    { 0x887601A4u, "This surface is already a dependency of the surface it is being made a dependency of." },
    { 0x887601AEu,
        "Access to this surface is being refused because the surface is already locked by another thread." },
    { 0x887601B3u, "Access to this surface is being refused because no driver can supply a pointer to it." },
    { 0x887601B8u, "Access to this surface is being refused because the surface is obscured." },
    { 0x887601C2u, "Access to this surface is being refused because the surface is gone." },
    { 0x887601CCu, "The requested surface is not attached." },
    { 0x887601D6u, "The height requested is too large." },
    { 0x887601E0u, "The size requested is too large, although its width and height are each allowed." },
    { 0x887601EAu, "The width requested is too large." },
    { 0x887601FEu, "The FOURCC format requested is not supported by DirectDraw." },
    { 0x88760208u, "The bit mask of the pixel format requested is not supported by DirectDraw." },
    { 0x88760219u, "A vertical blank is in progress." },
    { 0x8876021Cu,
        "Informs DirectDraw that the previous Blt which is transfering information to or from this Surface "
        "is "
        "incomplete." },
};

} // namespace

// Stores the edges as given, without sorting them or checking them against the screen. If right is
// not greater than left, the clip is empty and ClipBlit rejects every unscaled blit.
void SetBlitClip(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    s_clip.left = left;
    s_clip.top = top;
    s_clip.right = right;
    s_clip.bottom = bottom;
    s_clip.lastX = right - 1;
    s_clip.lastY = bottom - 1;
}

void SetBlitClip(const URect& rect)
{
    SetBlitClip(rect.left, rect.top, rect.right, rect.bottom);
}

void GetBlitClip(URect* out)
{
    out->Set(s_clip.left, s_clip.top, s_clip.right, s_clip.bottom);
}

// Source and destination lose the same number of pixels, which is right only for blits drawn at
// their own size. Both rectangles may already be changed when the result is false, so a caller
// that needs the originals must keep copies.
bool ClipBlit(URect& source, URect& dest)
{
    // With the clip's left at 0, a destination starting at -10 moves to 0 and the source's left
    // edge moves from 0 to 10, so the first ten columns are skipped.
    if (dest.left < s_clip.left) {
        source.left += s_clip.left - dest.left;
        dest.left = s_clip.left;
    }
    if (dest.top < s_clip.top) {
        source.top += s_clip.top - dest.top;
        dest.top = s_clip.top;
    }
    // With the clip's right at 640, a destination ending at 650 takes 10 off the source's right
    // edge.
    if (dest.right > s_clip.right) {
        source.right -= dest.right - s_clip.right;
        dest.right = s_clip.right;
    }
    if (dest.bottom > s_clip.bottom) {
        source.bottom -= dest.bottom - s_clip.bottom;
        dest.bottom = s_clip.bottom;
    }
    // A blit wholly outside turns its source inside out: 0..100 drawn at 700..800 against a right
    // edge of 640 loses 160 and ends at -60, a negative width, hence the test for more than zero.
    return source.right - source.left > 0 && source.bottom - source.top > 0;
}

const char* DDErrorText(uint32_t result)
{
    // Success codes are not in the table either, so 0 also falls through to the unknown text. Call
    // this for failures only.
    for (const ErrorText& e : c_aErrors)
        if (e.code == result)
            return e.text;
    return "UNKNOWN DIRECT DRAW ERROR";
}
