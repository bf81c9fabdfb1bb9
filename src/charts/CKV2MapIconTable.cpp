// The icon table of the chart's symbol sheet: which rectangle of the sheet
// each numbered image is, read from the layout folder's MapIcons file.
#include <cstdio>
#include <new>

#include "charts/CKV2MapIcon.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UNumberedProfile.h"
#include "engine/UProfile.h"
#include "render/BEngine.h"

// Reads a layout profile into one table that tells where each numbered image lies on the symbol
// sheet, and hands out its records by index. LoadIconTable finds the profile, loads the sheet's
// texture and then fills the table from the ICON sections. Table, count and texture are static, so
// all icons share them; they belong together and FreeIconTable releases them as one. Until a load
// has succeeded GetIconRecord returns null, so callers must test its result.
SMapIconRecord* CKV2MapIcon::c_aIconTable = nullptr;
int32_t CKV2MapIcon::c_nIconCnt = 0;
TPtr<BImage> CKV2MapIcon::c_spTexture;
int32_t CKV2MapIcon::c_nLabelFont = -1;
UColor CKV2MapIcon::c_cLabelColor(0, 0, 0, 255);
bool CKV2MapIcon::c_bLimitedVisibility = true;
bool CKV2MapIcon::c_bTargetData = false;

namespace {

// Far more images than any sheet holds: a Count beyond it is a damaged file.
constexpr int32_t ICON_TABLE_LIMIT = 4096;

// A pixel figure of the file, truncated; figures that are no number or lie
// far off any sheet read as 0 or the sheet's edge.
int32_t PixelOf(float value)
{
    // NaN is the one value unequal to itself. It and the limits below must be caught before the
    // cast, because converting a float that does not fit an int32_t is undefined behaviour.
    if (!(value == value))
        return 0;
    if (value > (float)IMAGE_SIDE_MAX)
        return IMAGE_SIDE_MAX;
    if (value < -(float)IMAGE_SIDE_MAX)
        return -IMAGE_SIDE_MAX;
    return (int32_t)value;
}

// The layout folder of the display in use, else the plain DSF folder, that
// holds the file.
PPath TableFolder(const char* file)
{
    PPath folder = g_pathHome;
    folder.ToSubFolder("DSF");
    // Without an engine the width counts as 0 and takes the 1024 branch, as every width other than
    // 800 does.
    const int32_t width = g_pEngine != nullptr ? g_pEngine->m_nWidth : 0;
    PPath sized = folder;
    if ((width == 800 && sized.ToSubFolder("800")) || (width != 800 && sized.ToSubFolder("1024"))) {
        // The sized folder is used only if it has its own copy of the file. It is a separate path
        // object, so folder still names plain DSF for the fallback.
        UNumberedProfile probe(sized, file);
        if (probe.Exists())
            return sized;
    }
    return folder;
}

} // namespace

void CKV2MapIcon::LoadIconTable(const char* file)
{
    // A held sheet means the table is loaded, so a second call changes nothing until FreeIconTable
    // has run. The failure paths below drop the sheet again, which lets a later call retry.
    if (c_spTexture.Get() != nullptr || file == nullptr)
        return;
    UNumberedProfile profile(TableFolder(file), file);
    if (!profile.Open()) {
        LogPrintf("Map icons: %s cannot be opened; no icons are drawn\n", file);
        return;
    }
    char text[PROFILE_VALUE_LENGTH];
    PPath images = g_pathHome;
    images.ToSubFolder("Art");
    if (profile.GetString("ICONS", "ImageFolder", text, "", sizeof(text)) && text[0] != '\0')
        images.ToSubFolder(text);

    int count = 0;
    const bool hasCount = profile.GetInt("ICONS", "Count", &count, 0);
    // From here text holds the texture name and must keep it until the image is loaded and any
    // failure is logged; the section loop reuses the buffer.
    const bool hasTexture = profile.GetString("ICONS", "Texture", text, "", sizeof(text)) && text[0] != '\0';
    if (!hasCount || count <= 0 || count > ICON_TABLE_LIMIT || !hasTexture) {
        LogPrintf("Map icons: %s has no usable Count or Texture; no icons are drawn\n", file);
        return;
    }
    // The current path is global, so it is put back after the load and other code finds it
    // unchanged.
    const PPath saved = g_pathCurrent;
    if (g_pEngine != nullptr)
        c_spTexture = g_pEngine->LoadImage(&images, text, TEXTURE_ALPHA, 0, 0, 0);
    g_pathCurrent = saved;
    BImage* sheet = c_spTexture.Get();
    // The pixel figures are divided by these sizes further down, so neither may be zero.
    if (sheet == nullptr || sheet->m_nWidth <= 0 || sheet->m_nHeight <= 0) {
        LogPrintf("Map icons: the sheet %s of %s cannot be loaded; no icons are drawn\n", text, file);
        c_spTexture = nullptr;
        return;
    }
    c_aIconTable = new (std::nothrow) SMapIconRecord[count];
    if (c_aIconTable == nullptr) {
        LogPrintf("Map icons: no room for %d icons\n", count);
        c_spTexture = nullptr;
        return;
    }
    c_nIconCnt = count;

    const float w = (float)sheet->m_nWidth;
    const float h = (float)sheet->m_nHeight;
    // Sections count from 1 and records from 0, so ICON70 fills record 69. Reading ends at the
    // first number without a uv entry; records not reached keep a size of 0 by 0.
    for (int n = 1;; ++n) {
        char section[32];
        std::snprintf(section, sizeof(section), "ICON%d", n);
        if (!profile.GetString(section, "uv", text, "", sizeof(text)))
            break;
        // Tested before the record is written, since the write would otherwise run past the end of
        // the table.
        if (n > c_nIconCnt) {
            LogPrintf("Map icons: %s has more [ICON] sections than its Count %d; the rest are skipped\n",
                file, c_nIconCnt);
            break;
        }
        float l = 0.0f, t = 0.0f, r = 0.0f, b = 0.0f;
        profile.GetFloat4(section, "uv", &l, &t, &r, &b);
        const int32_t left = PixelOf(l), top = PixelOf(t), right = PixelOf(r), bottom = PixelOf(b);
        SMapIconRecord& rec = c_aIconTable[n - 1];
        // On a sheet 1024 wide, a left of 64 and a right of 96 give 0.0625 and 0.09375, and a
        // width of 32 pixels.
        rec.left = (float)left / w;
        rec.top = (float)top / h;
        rec.right = (float)right / w;
        rec.bottom = (float)bottom / h;
        rec.width = right - left;
        rec.height = bottom - top;
        float rx = 0.0f, ry = 0.0f;
        if (profile.GetFloatPair(section, "reg", &rx, &ry, 1.0f)) {
            rec.regX = PixelOf(rx);
            rec.regY = PixelOf(ry);
        }
    }
}

void CKV2MapIcon::FreeIconTable()
{
    // Records handed out by GetIconRecord point into this array, so none may be used after this.
    // With no table loaded the call does nothing harmful, as delete[] accepts null.
    delete[] c_aIconTable;
    c_aIconTable = nullptr;
    c_nIconCnt = 0;
    c_spTexture = nullptr;
}

const SMapIconRecord* CKV2MapIcon::GetIconRecord(int32_t n)
{
    if (c_aIconTable == nullptr || n < 0 || n >= c_nIconCnt)
        return nullptr;
    return &c_aIconTable[n];
}

void CKV2MapIcon::SetLabelFont(const char* name)
{
    // Without an engine or a name the earlier font index stays, which is -1 at program start.
    if (g_pEngine != nullptr && name != nullptr)
        c_nLabelFont = g_pEngine->LoadFont(name);
}

void CKV2MapIcon::SetRealism(bool limitedVisibility, bool targetData)
{
    c_bLimitedVisibility = limitedVisibility;
    c_bTargetData = targetData;
}

void CKV2MapIcon::ResetStatics()
{
    FreeIconTable();
    c_nLabelFont = -1;
    c_bLimitedVisibility = true;
    c_bTargetData = false;
}
