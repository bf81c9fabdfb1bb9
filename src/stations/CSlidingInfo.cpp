/*
 * Drives a sliding panel that shows the figures and a 3D model of a chosen ship or aircraft class.
 * A choice runs downwards: SelectNation finds the types that have classes and calls SelectType,
 * which collects the class names and calls SelectClass, which reads the unit file, loads the model
 * and fills the texts. The model is drawn by a preview scene into an image that an overlay
 * displays. Held buttons only set rates in DoControlChange; DoUpdate applies them over time and
 * redraws. The view passes through the static c_view, so a new panel starts from where the last
 * one ended.
 */
#include "stations/CSlidingInfo.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/RMatrix3.h"
#include "engine/RVector3.h"
#include "engine/UFileProfile.h"
#include "engine/UStringList.h"
#include "render/BDeviceLinks.h"
#include "render/BEngine.h"
#include "scene/RCamera.h"
#include "scene/RLightObject.h"
#include "scene/RMaterial.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RNode.h"
#include "scene/RObject.h"
#include "scene/RPreviewScene.h"
#include "scene/RScene.h"
#include "scene/RSkyDome.h"
#include "scene/RViewport.h"
#include "sim/station/CStation.h"
#include "stations/CLookout.h"
#include "stations/FormatCheck.h"
#include "ui/ICmpsitr.h"
#include "ui/IControl.h"
#include "ui/IImgOvly.h"
#include "ui/IInterfaceArt.h"
#include "ui/IMenu.h"
#include "ui/IPopupMenu.h"
#include "ui/ITxtOvly.h"
#include "world/SUnit.h"

// Names the missing layout item or image in a fatal error; the do/while wrapper makes the macro
// one statement.
#define SLINFO_REQUIRE(member)                                                                               \
    do {                                                                                                     \
        if ((member) == nullptr)                                                                             \
            FatalError(-1, #member " == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);                        \
    } while (0)

namespace {

// Numbers of the layout's overlays and controls. ID_TYPE and ID_MERCHANT_TYPE are two selectors
// for the same choice, and only the one that fits the nation is shown.
constexpr int32_t ID_TARGET = 209;
constexpr int32_t ID_NATION = 210;
constexpr int32_t ID_TYPE = 211;
constexpr int32_t ID_CLASS = 212;
constexpr int32_t ID_ZOOM_IN = 213;
constexpr int32_t ID_ZOOM_OUT = 214;
constexpr int32_t ID_TURN_LEFT = 215;
constexpr int32_t ID_TURN_RIGHT = 216;
constexpr int32_t ID_ROTATION = 217;
constexpr int32_t ID_LEFT = 218;
constexpr int32_t ID_RIGHT = 219;
constexpr int32_t ID_TEXT_LENGTH = 220;
constexpr int32_t ID_TEXT_BEAM = 221;
constexpr int32_t ID_TEXT_SPEED = 222;
constexpr int32_t ID_TEXT_DRAFT = 223;
constexpr int32_t ID_TEXT_DISP = 224;
constexpr int32_t ID_TEXT_MAST = 225;
constexpr int32_t ID_CAMERA_UP = 226;
constexpr int32_t ID_CAMERA_DOWN = 227;
constexpr int32_t ID_MERCHANT_TYPE = 228;

// Camera distances as multiples of m_fWidth, indexed by m_nZoom: for a width of 120 the camera
// stands 60, 90, 120, 180 or 240 away.
constexpr float ZOOM_FACTORS[CSlidingInfo::ZOOM_LEVELS] = { 0.5f, 0.75f, 1.0f, 1.5f, 2.0f };
// Degrees turned at each TURN_INTERVAL (in ms) while a button is held: 72 steps make a full turn,
// in 10.8 seconds at the fastest.
constexpr float TURN_STEP = 5.0f;
constexpr uint32_t TURN_INTERVAL = 150;
// Change per second of the shift and of the camera height. Both are held to -1..1, so going from
// one end to the other takes 4 seconds.
constexpr float SHIFT_RATE = 0.5f;
// Degrees in one radian (180 / pi).
constexpr float DEGREES = 57.29578f;

// The nation selector's entries, in its order: the units database each
// opens. The last is the merchant shipping of every nation above.
constexpr int32_t c_aNations[CSlidingInfo::NATION_COUNT] = { EDB_GERMANY, 4, 1, 16, 7, 9, 5, 6, 2, 13, 0 };

// The index is the entry in the type selector, and entries from FIRST_AIRCRAFT_TYPE on are taken
// as aircraft, so the order must stay in step with both.
const char* const c_aWarshipTypes[CSlidingInfo::WARSHIP_TYPES]
    = { "PT", "DD", "DE", "CL", "CA", "CV", "CVE", "BC", "BB", "SS", "MS", "FF", "HB", "TB", "DB", "ST" };
// The slow cargo ship is "TC" in the units databases, as their other
// readers know it.
const char* const c_aMerchantTypes[CSlidingInfo::MERCHANT_TYPES] = { "TC", "FC", "OT", "PP" };

// Built-in texts, for a layout whose own do not take a number.
const char* const c_aFormats[10] = { "Heading %d", "Length %d m", "Beam %d m", "Speed %d kn", "Draft %d m",
    "Displacement %d t", "Displacement unknown", "Mast %d m", "Span %d m", "Height %d m" };

// Without a clock the time stays at 0, and DoUpdate then sees frames of no length.
uint32_t NowMs()
{
    return g_pClock != nullptr ? g_pClock->GetElapsed() : 0;
}

// Names read from the databases and unit files are joined to a folder, so they must hold no path
// separators and no "..". Null and empty names fail as well.
bool IsBareName(const char* name)
{
    return name != nullptr && name[0] != '\0' && std::strchr(name, '/') == nullptr
        && std::strchr(name, '\\') == nullptr && std::strstr(name, "..") == nullptr;
}

void SetShown(IOverlay* overlay, bool shown)
{
    if (overlay != nullptr)
        overlay->Show(shown);
}

} // namespace

CSlidingInfo::ViewState CSlidingInfo::c_view;

CSlidingPanel* CreateSlidingInfo(int32_t)
{
    return new CSlidingInfo;
}

// A panel that is open keeps its own copy of the view and writes it back when it is destroyed, so
// call this with no panel open.
void CSlidingInfo::ResetStatics()
{
    c_view = ViewState();
}

// Selector indices and database numbers differ: index 1 is database 4. An index out of range gives
// -1.
int32_t CSlidingInfo::DatabaseNation(int32_t nation)
{
    return nation >= 0 && nation < NATION_COUNT ? c_aNations[nation] : -1;
}

// Null means that the nation has no such entry, which SelectType uses as its range check. The same
// index reads differently by nation: 0 is "TC" for merchants and "PT" for the others.
const char* CSlidingInfo::TypeCode(int32_t nation, int32_t type)
{
    if (nation == MERCHANT_NATION)
        return type >= 0 && type < MERCHANT_TYPES ? c_aMerchantTypes[type] : nullptr;
    return type >= 0 && type < WARSHIP_TYPES ? c_aWarshipTypes[type] : nullptr;
}

// The category that narrows a database search beside the type code: merchant, aircraft or other
// naval unit. The type is not range checked here.
const char* CSlidingInfo::TypeCategory(int32_t nation, int32_t type)
{
    if (nation == MERCHANT_NATION)
        return "M";
    return type >= FIRST_AIRCRAFT_TYPE ? "A" : "N";
}

CSlidingInfo::CSlidingInfo()
    : CSlidingPanel(SLIDING_PANEL_INFO)
    , m_nZoom(c_view.zoom)
    , m_nHeading(c_view.heading)
    , m_fShift(c_view.shift)
    , m_fHeight(c_view.height)
{
}

// A negative nation or type means that nothing was selected yet, so the value remembered earlier
// stays. The scene is freed before the image it is drawn into.
CSlidingInfo::~CSlidingInfo()
{
    // The view outlives the panel: the next one opens where this one was.
    if (m_nNation >= 0)
        c_view.nation = m_nNation;
    if (m_nType >= 0)
        c_view.type = m_nType;
    c_view.zoom = m_nZoom;
    c_view.heading = m_nHeading;
    c_view.shift = m_fShift;
    c_view.height = m_fHeight;
    m_db.Close();
    FreeScene();
    m_spTarget = nullptr;
    m_spArrow = nullptr;
}

bool CSlidingInfo::DoCreateInterface()
{
    if (!CSlidingPanel::DoCreateInterface())
        return false;
    m_spArrow = LoadInterfaceImage("ArrowGeneric", INTERFACE_MASKED, 0);
    m_pRotation = dynamic_cast<ITxtOvly*>(FindOverlay(ID_ROTATION));
    SLINFO_REQUIRE(m_pRotation);
    m_pLeft = FindControl(ID_LEFT);
    SLINFO_REQUIRE(m_pLeft);
    m_pRight = FindControl(ID_RIGHT);
    SLINFO_REQUIRE(m_pRight);
    m_pTargetOvly = dynamic_cast<IImgOvly*>(FindOverlay(ID_TARGET));
    SLINFO_REQUIRE(m_pTargetOvly);
    URect bounds;
    m_pTargetOvly->GetBounds(bounds);
    const int32_t width = bounds.right - bounds.left;
    const int32_t height = bounds.bottom - bounds.top;
    // The layout's picture only holds the place: the scene is drawn into an
    // image of the overlay's size, shown whole.
    if (g_pEngine != nullptr && width > 0 && height > 0)
        m_spTarget = g_pEngine->CreateImage(
            width, height, IMAGE_USE_TEXTURE_MAP, PIXFMT_X8R8G8B8, IMAGE_FLAG_TARGET, 0, 1);
    // This also catches a missing engine and an overlay without any area, since both skip the
    // creation above.
    SLINFO_REQUIRE(m_spTarget.Get());
    m_pTargetOvly->SetImage(m_spTarget.Get());
    // Must be set before BuildScene, which hands this rectangle to the preview scene.
    m_rRender.Set(0, 0, width, height);
    m_pTargetOvly->SetUV(m_rRender);
    m_pTextLength = dynamic_cast<ITxtOvly*>(FindOverlay(ID_TEXT_LENGTH));
    SLINFO_REQUIRE(m_pTextLength);
    m_pTextBeam = dynamic_cast<ITxtOvly*>(FindOverlay(ID_TEXT_BEAM));
    SLINFO_REQUIRE(m_pTextBeam);
    m_pTextSpeed = dynamic_cast<ITxtOvly*>(FindOverlay(ID_TEXT_SPEED));
    SLINFO_REQUIRE(m_pTextSpeed);
    m_pTextDraft = dynamic_cast<ITxtOvly*>(FindOverlay(ID_TEXT_DRAFT));
    SLINFO_REQUIRE(m_pTextDraft);
    m_pTextDisp = dynamic_cast<ITxtOvly*>(FindOverlay(ID_TEXT_DISP));
    SLINFO_REQUIRE(m_pTextDisp);
    m_pTextMast = dynamic_cast<ITxtOvly*>(FindOverlay(ID_TEXT_MAST));
    SLINFO_REQUIRE(m_pTextMast);
    // The scene must exist before SelectNation, whose chain of calls ends in ShowModel, and that
    // fails without it. The text overlays are looked up earlier because the same chain fills them.
    BuildScene();
    SetHeading(m_nHeading);
    if (IControl* nation = FindControl(ID_NATION))
        nation->SetStateQuietly(c_view.nation);
    SelectNation(c_view.nation);
    // The class the panel first opens on is used once; later type changes
    // start at the first class.
    c_view.classIndex = -1;
    // The first update measures its time step from here.
    m_uLastFrame = NowMs();
    return true;
}

void CSlidingInfo::DoDestroyInterface()
{
    FreeScene();
    if (m_spArrow)
        ICmpsitr::SetCursor(m_spArrow.Get(), 0, 0, nullptr, nullptr, false);
    // The pointers lead into the interface that is taken down next. SetNumberText, SetShown and
    // Render accept null overlays.
    m_pTargetOvly = nullptr;
    m_pRotation = nullptr;
    m_pLeft = m_pRight = nullptr;
    m_pTextLength = m_pTextBeam = m_pTextSpeed = m_pTextDraft = m_pTextDisp = m_pTextMast = nullptr;
    IDialog::DoDestroyInterface();
}

void CSlidingInfo::BuildScene()
{
    // An existing scene is kept. The camera position given below is only a start: ApplyCamera
    // replaces it once a model's size is known.
    if (m_pPreview != nullptr)
        return;
    m_pPreview = std::make_unique<RPreviewScene>(
        m_rRender, RVector3(m_aCamera[0], m_aCamera[1], m_aCamera[2]), false);
    const UColor above(128, 192, 240, 255);
    const UColor below(144, 160, 176, 255);
    const UColor ring(5, 53, 69, 255);
    m_pPreview->m_pSky->SetColor(&above, false);
    m_pPreview->m_pSky->SetColor(&below, true);
    m_pPreview->m_pSky->SetRingColor(&ring, false);
}

void CSlidingInfo::FreeScene()
{
    m_pPreview.reset();
}

// Gives the selector that fits the present nation, or null if it is not a popup menu. The
// const_cast lets this const method call FindControl.
IPopupMenu* CSlidingInfo::TypeSelector() const
{
    const int32_t id = m_nNation == MERCHANT_NATION ? ID_MERCHANT_TYPE : ID_TYPE;
    return dynamic_cast<IPopupMenu*>(const_cast<CSlidingInfo*>(this)->FindControl(id));
}

// Fills out with the names of one type's classes and, if asked, nations with the database of each
// row. Merchants are gathered from every nation below MERCHANT_NATION; a name found twice counts
// for the first nation only, and a database that does not open is skipped. The nations array must
// hold at least limit entries.
void CSlidingInfo::CollectClasses(
    int32_t nation, const char* category, const char* code, UStringList& out, int32_t* nations, int32_t limit)
{
    out.Clear();
    const int32_t first = nation == MERCHANT_NATION ? 0 : nation;
    const int32_t last = nation == MERCHANT_NATION ? MERCHANT_NATION - 1 : nation;
    for (int32_t n = first; n <= last; ++n) {
        CUnitDB db;
        if (!db.OpenDB(DatabaseNation(n)))
            continue;
        UStringList names;
        db.CollectNames(names, category, code);
        for (int i = 0; i < names.GetCount() && out.GetCount() < limit; ++i) {
            if (out.Find(UString(names.GetString(i))) >= 0)
                continue;
            // Written before the name is added, while out.GetCount() is still the index the new
            // row will get. It stores the database number, not the selector index.
            if (nations != nullptr)
                nations[out.GetCount()] = DatabaseNation(n);
            out.Add(names.GetString(i));
        }
    }
}

void CSlidingInfo::SelectNation(int32_t nation)
{
    // Choosing the present nation again does nothing, so its type and class stay selected.
    if (nation < 0 || nation >= NATION_COUNT || nation == m_nNation)
        return;
    m_nNation = nation;
    if (auto* selector = dynamic_cast<IPopupMenu*>(FindControl(ID_NATION))) {
        selector->SetStateQuietly(nation);
        if (IMenu* menu = selector->GetMenu()) {
            char text[MENU_ITEM_TEXT_LENGTH];
            menu->GetItemText(nation, text);
            selector->SetText(text);
            for (int32_t i = 0; i < menu->GetItemCount(); ++i)
                menu->SetItemCheck(i, i == nation);
        }
    }
    m_db.Close();
    if (nation != MERCHANT_NATION)
        m_db.OpenDB(DatabaseNation(nation));
    const bool merchant = nation == MERCHANT_NATION;
    const int32_t count = merchant ? MERCHANT_TYPES : WARSHIP_TYPES;
    // A type shows when the nation has classes of it in its category; the
    // database's type field alone would take the frigates for fighters.
    int32_t firstWithClasses = -1;
    // Runs over all warship types even for merchants, so that flags left by an earlier nation are
    // cleared. A limit of 1 is enough to learn whether a type has classes at all.
    for (int32_t t = 0; t < WARSHIP_TYPES; ++t) {
        m_abTypeHasClasses[t] = false;
        if (t >= count)
            continue;
        UStringList names;
        CollectClasses(nation, TypeCategory(nation, t), TypeCode(nation, t), names, nullptr, 1);
        m_abTypeHasClasses[t] = names.GetCount() > 0;
        if (m_abTypeHasClasses[t] && firstWithClasses < 0)
            firstWithClasses = t;
    }
    // Starts from the remembered type and brings it into range: one too large becomes 0 for
    // merchants but the last entry for warships. A type without classes gives way to the first
    // that has some; if none has, it stays and the class list will be empty.
    int32_t type = c_view.type;
    if (merchant && (type < 0 || type > MERCHANT_TYPES - 1))
        type = 0;
    if (type < 0)
        type = 0;
    if (type >= count)
        type = count - 1;
    if (!m_abTypeHasClasses[type] && firstWithClasses >= 0)
        type = firstWithClasses;
    ShowControl(ID_MERCHANT_TYPE, merchant);
    ShowControl(ID_TYPE, !merchant);
    if (IPopupMenu* selector = TypeSelector())
        if (IMenu* menu = selector->GetMenu())
            for (int32_t t = 0; t < menu->GetItemCount() && t < count; ++t)
                menu->EnableItem(t, !m_abTypeHasClasses[t]);
    // Without this reset SelectType would return at once when the new nation's type has the same
    // index as the old one, and the old nation's classes would stay listed.
    m_nType = -1;
    SelectType(type);
}

void CSlidingInfo::SelectType(int32_t type)
{
    const char* code = TypeCode(m_nNation, type);
    if (code == nullptr || type == m_nType)
        return;
    m_nType = type;
    IPopupMenu* selector = TypeSelector();
    if (selector != nullptr)
        selector->SetStateQuietly(type);
    // The element count of m_aClassNation is the limit, so names and databases stay in step, row
    // for row.
    CollectClasses(m_nNation, TypeCategory(m_nNation, type), code, m_ClassNames, m_aClassNation,
        static_cast<int32_t>(sizeof m_aClassNation / sizeof m_aClassNation[0]));
    if (auto* classes = dynamic_cast<IPopupMenu*>(FindControl(ID_CLASS))) {
        if (IMenu* menu = classes->GetMenu()) {
            menu->SetItems(m_ClassNames);
            if (menu->GetItemCount() > 0)
                menu->SetItemCheck(0, true);
        }
        classes->SetStateQuietly(0);
        classes->SetText(m_ClassNames.GetCount() > 0 ? m_ClassNames.GetString(0) : "");
    }
    // Index 0 of the new list is another class than index 0 of the old, so the old index must not
    // make SelectClass return early.
    m_nClass = -1;
    SelectClass(c_view.classIndex >= 0 ? c_view.classIndex : 0);
}

void CSlidingInfo::SelectClass(int32_t index)
{
    if (index < 0 || index >= m_ClassNames.GetCount() || index == m_nClass)
        return;
    m_nClass = index;
    const char* name = m_ClassNames.GetString(index);
    if (auto* classes = dynamic_cast<IPopupMenu*>(FindControl(ID_CLASS))) {
        classes->SetStateQuietly(index);
        classes->SetText(name);
        if (IMenu* menu = classes->GetMenu())
            for (int32_t i = 0; i < menu->GetItemCount(); ++i)
                menu->SetItemCheck(i, i == index);
    }
    // The class's unit file, from the database it came from.
    CUnitDB db;
    UTokenizer record;
    // Field 7 of the record names the unit file, so at least 8 fields are needed. A failure here
    // is logged and leaves the model and the figures as they were.
    if (!db.OpenDB(m_aClassNation[index]) || !db.FindRecord(UString(name), record)
        || record.GetTokenCount() <= 7 || !IsBareName(record.GetToken(7))) {
        LogPrintf("CSlidingInfo: no unit file for the class %s\n", name);
        return;
    }
    PPath units;
    units.ToSubFolder("Units");
    UFileProfile unit(units, (std::string(record.GetToken(7)) + ".UDF").c_str());
    if (!unit.Open()) {
        LogPrintf("CSlidingInfo: the unit file %s.UDF does not open\n", record.GetToken(7));
        return;
    }
    char model[64] = "";
    float speed = 0.0f;
    float displacement = 0.0f;
    // Entries that are missing take the defaults: an empty model name is refused by ShowModel, and
    // a displacement of 0 is shown as unknown.
    unit.GetString("UNIT", "Model", model, "", sizeof model);
    unit.GetFloat("PROPULSION", "Speed", &speed, 0.0f);
    unit.GetFloat("VESSEL", "Displacement", &displacement, 0.0f);
    unit.Close();
    const bool aircraft = m_nNation != MERCHANT_NATION && m_nType >= FIRST_AIRCRAFT_TYPE;
    const bool wasAircraft = m_bAircraft;
    // Set before ShowModel, which derives the model's category from it, and put back if loading
    // fails so that it still fits the figures on show. A model name that begins with "A" counts as
    // an aircraft whatever the type, which also covers merchants.
    m_bAircraft = aircraft || model[0] == 'A';
    if (!ShowModel(model)) {
        m_bAircraft = wasAircraft;
        return;
    }
    // Taken over only after the model has loaded, so the figures belong to the model in view. NaN
    // and infinite values become 0.
    m_fSpeed = std::isfinite(speed) ? speed : 0.0f;
    m_fDisplacement = std::isfinite(displacement) ? displacement : 0.0f;
    ShowTexts();
    SetZoom(m_nZoom);
    Render();
}

bool CSlidingInfo::ShowModel(const char* name)
{
    if (!IsBareName(name) || m_pPreview == nullptr)
        return false;
    // A model already loaded is kept, with names compared regardless of case. This counts as
    // success, so the caller still renews the figures and the picture.
    if (strcasecmp(name, m_pPreview->m_sModelName.GetString()) == 0 && m_pPreview->m_pModel != nullptr)
        return true;
    PPath models;
    models.ToSubFolder("Models");
    if (!m_pPreview->ShowModel(models, name, m_bAircraft ? UNIT_CAT_AIRCRAFT : UNIT_CAT_SHIP))
        return false;
    // The new model has not been turned yet, so the present heading is applied to it.
    SetHeading(m_nHeading);
    // As used here and in ShowTexts, the box holds the minimum and maximum of x, then of y, then
    // of z.
    float box[6] = { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    m_pPreview->m_pModel->GetBoundingBox(box);
    // The width the camera stands back by: the model's longest horizontal
    // extent, whichever axis the model was built along.
    m_fWidth = 1.2f * std::fmax(box[1] - box[0], box[5] - box[4]);
    // Example: a box 12 wide, 100 long and reaching 20 above the origin gives a width of 120 and a
    // model height of 30. ApplyShift and ApplyCamera work from these sizes and so come after them.
    m_fModelHeight = 1.5f * box[3];
    ApplyShift();
    ApplyCamera();
    return true;
}

const char* CSlidingInfo::Format(int32_t index, const char* fallback) const
{
    const char* text = m_Strings.GetString(index);
    if (text == nullptr)
        return fallback;
    // The layout's text will serve as a printf format, so it is checked against what the fallback
    // takes: one "d" if that holds "%d", otherwise no argument.
    return CheckedFormat(
        text, std::strstr(fallback, "%d") != nullptr ? "d" : "", fallback, "SLInfo.dsf [STRINGS]");
}

void CSlidingInfo::SetNumberText(ITxtOvly* overlay, int32_t format, const char* fallback, float value)
{
    if (overlay == nullptr)
        return;
    char text[96];
    // Converting a float that does not fit an int32_t is undefined in C++, so NaN, infinity and
    // values of 1e9 or more become 0. Others lose their fraction: 66.9 shows as 66.
    const int32_t number
        = std::isfinite(value) && std::fabs(value) < 1.0e9f ? static_cast<int32_t>(value) : 0;
    std::snprintf(text, sizeof text, Format(format, fallback), number);
    overlay->SetText(text);
}

void CSlidingInfo::ShowTexts()
{
    if (Model() == nullptr)
        return;
    float box[6] = { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    Model()->GetBoundingBox(box);
    // The length runs along z and the beam along x.
    const float length = box[5] - box[4];
    const float beam = box[1] - box[0];
    SetNumberText(m_pTextLength, 1, c_aFormats[1], length);
    // The added half turns the truncation in SetNumberText into rounding: 17.7 becomes 18.2 and
    // shows as 18.
    SetNumberText(m_pTextSpeed, 3, c_aFormats[3], m_fSpeed + 0.5f);
    // For aircraft the beam line shows the span and the draft line the whole height of the box;
    // displacement and mast have no meaning and are hidden.
    if (m_bAircraft) {
        SetNumberText(m_pTextBeam, 8, c_aFormats[8], beam);
        SetNumberText(m_pTextDraft, 9, c_aFormats[9], box[3] - box[2]);
        SetShown(m_pTextDisp, false);
        SetShown(m_pTextMast, false);
        return;
    }
    SetNumberText(m_pTextBeam, 2, c_aFormats[2], beam);
    // With y = 0 as the waterline, the draft is the depth of the lowest point: a minimum of -4.6
    // shows as 4.
    SetNumberText(m_pTextDraft, 4, c_aFormats[4], -box[2]);
    if (m_fDisplacement != 0.0f)
        SetNumberText(m_pTextDisp, 5, c_aFormats[5], m_fDisplacement);
    else if (m_pTextDisp != nullptr)
        m_pTextDisp->SetText(Format(6, c_aFormats[6]));
    SetNumberText(m_pTextMast, 7, c_aFormats[7], box[3]);
    // An aircraft shown earlier may have hidden these two.
    SetShown(m_pTextDisp, true);
    SetShown(m_pTextMast, true);
}

// Wraps by one turn only: -5 becomes 355 and 360 becomes 0, which is enough for steps of 5. Input
// must therefore lie in -360..719. The heading is stored and its text set even without a model,
// and ShowModel applies it later.
void CSlidingInfo::SetHeading(int32_t degrees)
{
    if (degrees < 0)
        degrees += 360;
    else if (degrees > 359)
        degrees -= 360;
    m_nHeading = degrees;
    if (Model() != nullptr) {
        RMatrix3 turn;
        turn.SetRotationY(static_cast<float>(m_nHeading) / DEGREES);
        Model()->SetMatrix(turn);
        Model()->UpdateTransform(true);
    }
    SetNumberText(m_pRotation, 0, c_aFormats[0], static_cast<float>(m_nHeading));
}

void CSlidingInfo::SetZoom(int32_t level)
{
    // m_nZoom indexes ZOOM_FACTORS, so it is held to 0..ZOOM_LEVELS - 1.
    m_nZoom = level < 0 ? 0 : (level >= ZOOM_LEVELS ? ZOOM_LEVELS - 1 : level);
    ApplyCamera();
}

void CSlidingInfo::ApplyShift()
{
    if (Model() == nullptr)
        return;
    // The model moves and not the camera, by up to a quarter of the width to either side: a shift
    // of 1 at width 120 gives x = 30.
    Model()->SetPosition(RVector3(m_fShift * m_fWidth * 0.25f, 0.0f, 0.0f));
    Model()->UpdateTransform(true);
}

void CSlidingInfo::ApplyCamera()
{
    // The camera stands on the negative z side. Until a model has given a width, the starting
    // distance is kept.
    if (m_fWidth > 0.0f)
        m_aCamera[2] = -m_fWidth * ZOOM_FACTORS[m_nZoom];
    // A height of 1 lifts the camera to 1.5 times the model's top, and -1 puts it as far below the
    // origin.
    m_aCamera[1] = m_fHeight * m_fModelHeight;
    if (m_pPreview == nullptr)
        return;
    RCamera* camera = m_pPreview->m_pCamera;
    camera->SetPosition(RVector3(m_aCamera[0], m_aCamera[1], m_aCamera[2]));
    // Looking at the model's centre pitches the camera by atan(y / -z).
    camera->LookAt(RVector3(m_aCamera[0], 0.0f, 0.0f));
    camera->Update();
}

void CSlidingInfo::Render()
{
    if (g_pEngine == nullptr || !m_spTarget || m_pPreview == nullptr)
        return;
    m_pPreview->Render(g_pEngine, m_spTarget.Get());
    // Cleared only after a real drawing; the early return above leaves a pending redraw standing.
    m_bRedraw = false;
    ++m_nRenderCount;
    // The overlay still holds the same image object, so the compositor has to be told that its
    // contents changed.
    if (m_pTargetOvly != nullptr && g_pCmpsitr != nullptr)
        g_pCmpsitr->InvalidateOverlay(m_pTargetOvly);
}

void CSlidingInfo::DoUpdate()
{
    IHandler::DoUpdate();
    const uint32_t now = NowMs();
    // The difference is unsigned, so a clock that went back gives a huge value: from 500 to 400 it
    // is 4294967196 ms. The test below turns this, and any pause of over a second, into 0, so the
    // model does not jump.
    float dt = static_cast<float>(now - m_uLastFrame) / 1000.0f;
    if (!(dt >= 0.0f) || dt > 1.0f)
        dt = 0.0f;
    m_uLastFrame = now;
    bool changed = m_bRedraw;
    // At most one step is taken in an update, and the next deadline counts from now, so slow
    // frames delay the turn and are not made up for.
    if (m_fTurnStep != 0.0f && now >= m_uTurnDeadline) {
        SetHeading(m_nHeading + static_cast<int32_t>(m_fTurnStep));
        m_uTurnDeadline = now + TURN_INTERVAL;
        changed = true;
    }
    if (m_fShiftRate != 0.0f) {
        // While the button is held the scene is redrawn on each update, even when the shift
        // already stands at its limit.
        m_fShift = std::fmax(-1.0f, std::fmin(1.0f, m_fShift + dt * m_fShiftRate));
        ApplyShift();
        changed = true;
    }
    if (m_fHeightRate != 0.0f) {
        m_fHeight = std::fmax(-1.0f, std::fmin(1.0f, m_fHeight + dt * m_fHeightRate));
        ApplyCamera();
        changed = true;
    }
    // Turn, shift and height changes of one update share a single drawing.
    if (changed)
        Render();
}

void CSlidingInfo::DoOverlayDown(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    CSlidingPanel::DoOverlayDown(overlay, pt, button, shift, ctrl);
}

void CSlidingInfo::DoMenuSelect(int32_t menuId, int32_t item)
{
    IHandler::DoMenuSelect(menuId, item);
}

// Sees both the press and the release of a button. A press sets a rate and a release sets it to 0,
// while the movement itself happens in DoUpdate. Without a model the movement buttons do nothing.
void CSlidingInfo::DoControlChange(int32_t controlId)
{
    const bool held = CLookout::IsHeld(FindControl(controlId));
    switch (controlId) {
    case ID_NATION:
    case ID_TYPE:
    case ID_CLASS:
    case ID_MERCHANT_TYPE:
        // The panel stays out while one of its menus is open.
        m_bPinned = held;
        return;
    case ID_TURN_LEFT:
    case ID_TURN_RIGHT:
        if (Model() == nullptr)
            return;
        m_fTurnStep = held ? (controlId == ID_TURN_LEFT ? -TURN_STEP : TURN_STEP) : 0.0f;
        // The deadline is already due, so the first step comes with the next update and not after
        // 150 ms.
        m_uTurnDeadline = NowMs();
        return;
    case ID_LEFT:
    case ID_RIGHT:
        if (Model() == nullptr)
            return;
        m_fShiftRate = held ? (controlId == ID_LEFT ? SHIFT_RATE : -SHIFT_RATE) : 0.0f;
        return;
    case ID_CAMERA_UP:
    case ID_CAMERA_DOWN:
        if (Model() == nullptr)
            return;
        m_fHeightRate = held ? (controlId == ID_CAMERA_UP ? SHIFT_RATE : -SHIFT_RATE) : 0.0f;
        return;
    default:
        CSlidingPanel::DoControlChange(controlId);
    }
}

void CSlidingInfo::DoControlActuate(int32_t controlId)
{
    IControl* control = FindControl(controlId);
    // For the selectors the state is the index of the chosen entry; the zoom buttons do not use
    // it.
    const int32_t state = control != nullptr ? control->GetState() : 0;
    switch (controlId) {
    case ID_NATION:
        // The choice has been made, so the hold that DoControlChange put on the panel is released.
        m_bPinned = false;
        SelectNation(state);
        return;
    case ID_TYPE:
    case ID_MERCHANT_TYPE:
        m_bPinned = false;
        SelectType(state);
        return;
    case ID_CLASS:
        m_bPinned = false;
        SelectClass(state);
        return;
    case ID_ZOOM_IN:
        // At either end of the range the level stays as it is and the picture is merely drawn
        // again.
        if (m_nZoom < ZOOM_LEVELS - 1)
            SetZoom(m_nZoom + 1);
        Render();
        return;
    case ID_ZOOM_OUT:
        if (m_nZoom > 0)
            SetZoom(m_nZoom - 1);
        Render();
        return;
    // These act while they are held, through DoControlChange, so their actuation ends here and
    // does not go on to the base class.
    case ID_TURN_LEFT:
    case ID_TURN_RIGHT:
    case ID_LEFT:
    case ID_RIGHT:
    case ID_CAMERA_UP:
    case ID_CAMERA_DOWN:
        return;
    default:
        CSlidingPanel::DoControlActuate(controlId);
    }
}

void CSlidingInfo::Show(bool shown)
{
    IWindow::Show(shown);
    // Set again after the base call so that only the type selector that fits the nation is
    // visible.
    const bool merchant = m_nNation == MERCHANT_NATION;
    ShowControl(ID_MERCHANT_TYPE, merchant);
    ShowControl(ID_TYPE, !merchant);
}

void CSlidingInfo::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    CSlidingPanel::DoMessage(source, id, param, extra);
}
