// The war layer's unit: identity, model and flag, crew, countermeasures,
// the ammunition equivalence table, and the building steps from the unit
// definition file in their fixed order; its state block.

#include "wwii/WWIISUnit.h"

#include "engine/PLog.h"
#include "engine/PNetwork.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "engine/UStateStream.h"
#include "scene/RObject.h"
#include "systems/SCommunication.h"
#include "systems/SDamageControl.h"
#include "systems/SProjectile.h"
#include "systems/SSensorESM.h"
#include "systems/SSensorLookout.h"
#include "systems/SSensorRDF.h"
#include "systems/SSensorRadar.h"
#include "systems/SSensorSonar.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SWorld.h"
#include "wwii/WWIISAmmoStore.h"
#include "wwii/WWIISCodes.h"
#include "wwii/WWIISWorld.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Clearing the whole buffer first leaves the text terminated and no old bytes behind it; a null
// source gives an empty text. The size must be at least 1, since size - 1 would wrap at zero.
void CopyText(char* dst, size_t size, const char* src)
{
    std::memset(dst, 0, size);
    if (src)
        std::memcpy(dst, src, strnlen(src, size - 1));
}

// A float of the file that is a number; otherwise the default stays.
bool ReadFloat(UProfile& profile, const char* section, const char* key, float* out, float def)
{
    float v = def;
    const bool found = profile.GetFloat(section, key, &v, def);
    *out = std::isfinite(v) ? v : def;
    // True only when the key was there and held a finite number; the output is written in either
    // case.
    return found && std::isfinite(v);
}

// Initialize calls this before each building step; without a started network it does nothing.
void KeepSessionAlive()
{
    if (g_pNetwork && g_pNetwork->m_bStarted)
        g_pNetwork->KeepAlive();
}

// The letters of a countermeasure type: J and D (and T where allowed), in
// upper case anywhere in the text.
uint32_t CountermeasureBits(const char* text, bool withT)
{
    // "JD" gives 3. "JT" gives 5 where T is allowed and 1 where it is not.
    uint32_t bits = 0;
    if (std::strchr(text, 'J'))
        bits |= 1;
    if (std::strchr(text, 'D'))
        bits |= 2;
    if (withT && std::strchr(text, 'T'))
        bits |= 4;
    return bits;
}

int32_t AmmoKindOf(const char* word)
{
    // The place in this list sets the kind's number, from Slug as 1 to Star as 5, so reordering
    // the words changes what the equivalence table holds. Zero means the word is unknown.
    static const char* const kinds[] = { "Slug", "Antiaircraft", "HighExplosive", "ArmorPiercing", "Star" };
    for (int k = 0; k < 5; ++k)
        if (strcasecmp(word, kinds[k]) == 0)
            return k + 1;
    return 0;
}

} // namespace

WWIISUnit::WWIISUnit(uint32_t category, int32_t id, const char* name, const char* shortName)
    : SUnit(category, id, name, shortName)
{
}

WWIISUnit::WWIISUnit(const WWIISUnit& other)
    : SUnit(other)
    , m_nFlagIndex(other.m_nFlagIndex)
{
    std::memcpy(m_szScenarioClass, other.m_szScenarioClass, sizeof m_szScenarioClass);
    std::memcpy(m_aAmmoEquivalents, other.m_aAmmoEquivalents, sizeof m_aAmmoEquivalents);
    // Comes last because it needs the flag index and the physics object to be in place already.
    ApplyFlag(true);
}

WWIISUnit::~WWIISUnit() = default;

SUnit* WWIISUnit::Clone()
{
    return new WWIISUnit(*this);
}

void WWIISUnit::SetScenarioClass(const char* text)
{
    CopyText(m_szScenarioClass, sizeof m_szScenarioClass, text);
}

void WWIISUnit::ReportFault(UProfile& unitFile, const char* section, const char* key, const char* what) const
{
    // The cast also yields null when there is no world at all, so both cases fall through to the
    // log line.
    if (WWIISWorld* world = dynamic_cast<WWIISWorld*>(g_pWorld)) {
        world->ReportLoadFault(&unitFile, section, key, what);
        return;
    }
    const char* file = unitFile.GetFileName() ? unitFile.GetFileName() : "(no file)";
    LogPrintf("Unit not built: %s [%s] %s: %s\n", file, section, key, what);
}

// ---- Model and flag --------------------------------------------------------

bool WWIISUnit::LoadModel(const char* name)
{
    if (!SUnit::LoadModel(name))
        return false;
    // The flag object is looked up in the render object, so it has to be set again after each
    // successful load.
    ApplyFlag(true);
    return true;
}

void WWIISUnit::ApplyFlag(bool wholeSubtree)
{
    // Index 0 leaves the model's own switch mask as it is, which differs from an index out of
    // range, where the mask becomes 0.
    if (m_nFlagIndex == 0 || !m_pPhysicsObject)
        return;
    RObject* model = m_pPhysicsObject->GetRenderObject();
    RObject* flag = model ? model->FindObject("flagcountry") : nullptr;
    if (!flag)
        return;
    // A flag index past the mask's width shows none of the flags.
    const uint32_t mask = (m_nFlagIndex > 0 && m_nFlagIndex < 32) ? 1u << m_nFlagIndex : 0u;
    // Index 3 gives the mask 8, the fourth bit alone.
    if (wholeSubtree)
        flag->SetSwitchMask(mask);
    else
        flag->m_uSwitchMask = mask;
}

// ---- Building --------------------------------------------------------------

bool WWIISUnit::Initialize(UProfile& unitFile)
{
    char text[PROFILE_VALUE_LENGTH];
    unitFile.GetString("UNIT", "TYPE", text, "", (int)sizeof text);
    // The type is looked up within the unit's category, and a code of zero means unknown. This
    // check comes before any other field is set, so an unknown type leaves the unit as it was.
    const uint32_t type = UnitTypeCode(m_uCategory, text);
    if (!type) {
        char what[PROFILE_VALUE_LENGTH + 48];
        std::snprintf(what, sizeof what, "Unknown unit type: cat %d type %s", (int)m_uCategory, text);
        ReportFault(unitFile, "UNIT", "TYPE", what);
        return false;
    }
    m_uType = type;

    unitFile.GetString("UNIT", "Class", text, "", (int)sizeof text);
    CopyText(m_szClass, sizeof m_szClass, text);
    unitFile.GetString("UNIT", "Origin", text, "", (int)sizeof text);
    CopyText(m_szOrigin, sizeof m_szOrigin, text);
    // Has to be read before the model, because LoadModel shows the flag by this index.
    int flag = 0;
    unitFile.GetInt("UNIT", "Flag", &flag, 0);
    m_nFlagIndex = flag;
    // The old offset stays unless all three parts are finite; one bad component rejects the whole
    // vector.
    RVector3 translate = m_vTranslate;
    if (unitFile.GetVector("UNIT", "Translate", &translate, 1.0f) && std::isfinite(translate.x)
        && std::isfinite(translate.y) && std::isfinite(translate.z))
        m_vTranslate = translate;
    unitFile.GetString("UNIT", "Model", text, "", (int)sizeof text);
    CopyText(m_szModel, sizeof m_szModel, text);
    if (!(WWIISWorld::IsPlainFileName(m_szModel) && LoadModel(m_szModel))) {
        // A model that is missing or does not load: the stand-in hull shows
        // where the unit is, and the unit says it has no model of its own.
        SetControlFlags(UNIT_CTRL_FALLBACK_MODEL);
        CopyText(m_szModel, sizeof m_szModel, "N_DDG_Fubar");
        if (!LoadModel(m_szModel)) {
            ReportFault(unitFile, "UNIT", "Model", "(!(bResult))");
            return false;
        }
    }

    const float mass = m_pPhysicsObject ? m_pPhysicsObject->GetMass() : 0.0f;
    // The default crew grows with the square root of the body's mass, so the model must be loaded
    // by now. A mass of 100 times 907.2 gives 8 * 10 = 80; no mass gives 0. A Crew key in the file
    // replaces this figure.
    int crew = mass > 0.0f && std::isfinite(mass) ? (int)(8.0f * std::sqrt(mass / 907.2f)) : 0;
    unitFile.GetInt("UNIT", "Crew", &crew, crew);
    if (crew < 0)
        crew = 0;
    m_nCrew = m_nCrewComplement = crew;

    unitFile.GetString("UNIT", "ECMType", text, "", (int)sizeof text);
    // The letters are added to bits already set, so the file can add a countermeasure here but not
    // take one away.
    m_uECMType |= CountermeasureBits(text, false);
    unitFile.GetString("UNIT", "ACMType", text, "", (int)sizeof text);
    m_uACMType |= CountermeasureBits(text, true);
    ReadFloat(unitFile, "UNIT", "ECMGeneration", &m_fECMGeneration, 0.0f);
    ReadFloat(unitFile, "UNIT", "ACMGeneration", &m_fACMGeneration, 0.0f);

    for (int row = 0; row < AMMO_EQUIVALENT_ROWS; ++row) {
        char key[32];
        std::snprintf(key, sizeof key, "EQUIVALENT%d", row + 1);
        if (!unitFile.GetString("AMMO_EQUIVALENTS", key, text, "", (int)sizeof text))
            continue;
        // "Star Slug" fills the first two places of the row with 5 and 1. An unknown word uses up
        // its place but leaves the value there alone, and words after the fifth are dropped.
        int place = 0;
        for (char* word = std::strtok(text, " ,\t"); word && place < AMMO_EQUIVALENT_KINDS;
             word = std::strtok(nullptr, " ,\t"), ++place)
            if (const int32_t kind = AmmoKindOf(word))
                m_aAmmoEquivalents[row][place] = kind;
    }

    using Step = bool (WWIISUnit::*)(UProfile&);
    // The order matters: the stores read the equivalence table filled above, and weapons look for
    // stores by name, so ReadAmmoStores precedes ReadWeapons. The pointers name virtual methods,
    // so a subclass's override runs in the same place.
    static const Step steps[] = { &WWIISUnit::CreateDamageControl, &WWIISUnit::CreatePropulsion,
        &WWIISUnit::CreateManeuver, &WWIISUnit::CreatePlot, &WWIISUnit::CreateBridge, &WWIISUnit::ReadComms,
        &WWIISUnit::ReadSensors, &WWIISUnit::CreateDirectors, &WWIISUnit::ReadAmmoStores,
        &WWIISUnit::ReadWeapons, &WWIISUnit::ReadArmor, &WWIISUnit::SpareBuildStep,
        &WWIISUnit::CreateCompartments, &WWIISUnit::CreateDecks };
    for (Step step : steps) {
        KeepSessionAlive();
        // The first step that fails ends the building, and the later steps and SUnit::Initialize
        // are not run.
        if (!(this->*step)(unitFile))
            return false;
    }

    const bool result = SUnit::Initialize();
    // Read after SUnit::Initialize so that the file has the last word; without a usable key the
    // present capacity stays.
    ReadFloat(unitFile, "UNIT", "DamageCapacity", &m_fDamageCapacity, m_fDamageCapacity);
    return result;
}

// This version builds nothing and reports success, so a unit without propulsion still goes on to
// the next step.
bool WWIISUnit::CreatePropulsion(UProfile&)
{
    return true;
}

bool WWIISUnit::CreateManeuver(UProfile&)
{
    return true;
}

bool WWIISUnit::CreateDamageControl(UProfile&)
{
    SDamageControl* control = new SDamageControl(this);
    control->Reset();
    AddSystem(control);
    // The step counts as done only if the unit's damage control pointer is set once the system has
    // been added; otherwise the whole unit fails.
    return m_pDamageControl != nullptr;
}

bool WWIISUnit::CreatePlot(UProfile&)
{
    // Other categories have no plot, and that is a success, not a fault.
    if (m_uCategory != UNIT_CAT_SUBMARINE)
        return true;
    SPlot* plot = new SPlot(this);
    plot->SetAlignment(GetAlignment());
    plot->Reset();
    AddSystem(plot);
    return m_pPlot != nullptr;
}

bool WWIISUnit::CreateBridge(UProfile&)
{
    SBridge* bridge = new SBridge(this);
    bridge->Reset();
    AddSystem(bridge);
    return m_pBridge != nullptr;
}

namespace {

// A system file named by a section: "Systems/<System>.DDF" under the home
// folder, opened; null when the name is no plain file name or the file does
// not open.
UFileProfile* OpenSystemFile(const char* system)
{
    if (!WWIISWorld::IsPlainFileName(system))
        return nullptr;
    PPath folder;
    if (!folder.ToSubFolder("Systems"))
        return nullptr;
    char file[PROFILE_VALUE_LENGTH + 8];
    std::snprintf(file, sizeof file, "%s.DDF", system);
    // On success the caller owns the profile and must delete it; a file that does not open is
    // deleted here.
    UFileProfile* profile = new UFileProfile(folder, file);
    if (!profile->Open()) {
        delete profile;
        return nullptr;
    }
    return profile;
}

} // namespace

bool WWIISUnit::ReadComms(UProfile& unitFile)
{
    // Every number up to 128 is tried, so gaps in the numbering do no harm. A section without a
    // type or system, or whose system file does not open, is skipped without failing the unit.
    for (int n = 1; n <= 128; ++n) {
        char section[32], type[PROFILE_VALUE_LENGTH], system[PROFILE_VALUE_LENGTH];
        std::snprintf(section, sizeof section, "COMM%d", n);
        if (!unitFile.GetString(section, "Type", type, "", (int)sizeof type)
            || !unitFile.GetString(section, "System", system, "", (int)sizeof system))
            continue;
        UFileProfile* file = OpenSystemFile(system);
        if (!file)
            continue;
        // The match is exact in case. Any other type still has its file opened and then closed,
        // but adds no system.
        if (std::strcmp(type, "RADIO") == 0) {
            SCommunication* radio = new SCommunication(COMM_TYPE_RADIO, file, this);
            radio->Initialize(file);
            AddSystem(radio);
        }
        delete file;
    }
    return true;
}

bool WWIISUnit::ReadSensors(UProfile& unitFile)
{
    bool exempt = false;
    unitFile.GetBool("UNIT", "ExemptFromSilliness", &exempt, false);
    // Without a world all bits are set, so radar and RDF are both allowed; otherwise each needs
    // its own bit in the world's flags.
    const uint32_t features = g_pWorld ? (uint32_t)g_pWorld->m_nFlags : 0xFFFFFFFFu;
    for (int n = 1; n <= 128; ++n) {
        char section[32], type[PROFILE_VALUE_LENGTH], system[PROFILE_VALUE_LENGTH];
        std::snprintf(section, sizeof section, "SENSOR%d", n);
        if (!unitFile.GetString(section, "Type", type, "", (int)sizeof type)
            || !unitFile.GetString(section, "System", system, "", (int)sizeof system))
            continue;
        // Sensors come in national versions: a British unit's Sonar is the
        // file SonarBritish; lookouts are the same everywhere.
        char name[PROFILE_VALUE_LENGTH + 64];
        // An exempt unit uses the bare system name, and so does a unit whose origin is empty,
        // since nothing is appended.
        if (strcasecmp(system, "Lookout") != 0 && !exempt)
            std::snprintf(name, sizeof name, "%s%s", system, m_szOrigin);
        else
            std::snprintf(name, sizeof name, "%s", system);
        UFileProfile* file = OpenSystemFile(name);
        if (!file)
            continue;
        SSensor* sensor = nullptr;
        if (std::strcmp(type, "LOOKOUT") == 0)
            sensor = new SSensorLookout(this);
        else if (std::strcmp(type, "SONAR") == 0)
            sensor = new SSensorSonar(this);
        else if (std::strcmp(type, "ESM") == 0)
            sensor = new SSensorESM(this);
        else if (std::strcmp(type, "RADAR") == 0 && (features & 0x40000))
            sensor = new SSensorRadar(this);
        else if (std::strcmp(type, "RDF") == 0 && (features & 0x80000))
            sensor = new SSensorRDF(this);
        // Null here means an unknown type or one the world's flags do not allow; the section is
        // then passed over and only the file is released.
        if (sensor) {
            sensor->LoadDefinition(&unitFile, section, file);
            AddSystem(sensor);
        }
        delete file;
    }
    return true;
}

bool WWIISUnit::ReadAmmoStores(UProfile& unitFile)
{
    for (int n = 1; n <= 128; ++n) {
        char section[32];
        std::snprintf(section, sizeof section, "AMMOSTORE%d", n);
        if (!unitFile.FindSection(section))
            continue;
        // The world makes the store, so without a world the unit gets none. The step still
        // succeeds.
        SSystem* store = g_pWorld ? g_pWorld->CreateSystem(SYSTEM_ID_AMMO_STORE, this, 0) : nullptr;
        if (!store)
            continue;
        AdoptSystem(store);
        // The store names itself after its section: weapons find it so.
        if (WWIISAmmoStore* magazines = dynamic_cast<WWIISAmmoStore*>(store)) {
            // The owner and the equivalence table must be set before the magazines are read, since
            // the store consults the table while it is filled.
            magazines->SetOwner(this, &m_aAmmoEquivalents);
            magazines->ReadMagazines(&unitFile, section);
        }
        AddSystem(store);
    }
    return true;
}

bool WWIISUnit::CreateDirectors(UProfile&)
{
    // The test for a world also covers the lambda below, which uses g_pWorld without a check of
    // its own.
    if (m_uCategory == UNIT_CAT_ORDNANCE || !g_pWorld)
        return true;
    auto make = [this](uint32_t id, int32_t number) {
        if (SSystem* director = g_pWorld->CreateSystem(id, this, number)) {
            director->Reset();
            AddSystem(director);
        }
    };
    // Numbers are fixed by kind: 1 to 3 for guns, 4 and 5 for depth charges, 6 for torpedoes. A
    // submarine therefore has 1, 2, 3 and 6, with a gap, and its torpedo director has the same
    // number as a ship's.
    for (int32_t number = 1; number <= 3; ++number)
        make(SYSTEM_ID_GUN_DIRECTOR, number);
    if (m_uCategory == UNIT_CAT_SHIP) {
        make(SYSTEM_ID_DEPTH_CHARGE_DIRECTOR, 4);
        make(SYSTEM_ID_DEPTH_CHARGE_DIRECTOR, 5);
    }
    if (m_uCategory == UNIT_CAT_SHIP || m_uCategory == UNIT_CAT_SUBMARINE)
        make(SYSTEM_ID_TORPEDO_DIRECTOR, 6);
    return true;
}

bool WWIISUnit::ReadArmor(UProfile& unitFile)
{
    float side = 0.0f, deck = 0.0f, torpedo = 0.0f;
    ReadFloat(unitFile, "ARMOR", "Side", &side, 0.0f);
    ReadFloat(unitFile, "ARMOR", "Deck", &deck, 0.0f);
    ReadFloat(unitFile, "ARMOR", "Torpedo", &torpedo, 0.0f);
    // Side and deck thickness are turned into armour classes, while the torpedo figure is kept as
    // read and given to every entry of the protection array. Missing keys count as 0.
    m_nArmorSide = GetArmorClass(side);
    m_nArmorDeck = GetArmorClass(deck);
    for (float& t : m_fTorpedoProtection)
        t = torpedo;
    return true;
}

bool WWIISUnit::SpareBuildStep(UProfile&)
{
    return true;
}

bool WWIISUnit::CreateCompartments(UProfile&)
{
    return true;
}

bool WWIISUnit::CreateDecks(UProfile&)
{
    return true;
}

void WWIISUnit::AdoptSystem(SSystem* system)
{
    // A system that already has a unit keeps its number and side, so calling this twice does not
    // use up a second number.
    if (system->m_pUnit)
        return;
    system->m_pUnit = this;
    // The count is raised first: with four systems so far, the new one becomes number 5.
    system->m_uNumber = (uint16_t)++m_uSystemCnt;
    system->m_nAlignment = GetAlignment();
    // Without a physics object the damage volume still learns its unit but is attached to no body.
    if (SObject* sub = system->GetSubObject()) {
        sub->SetUnit(this);
        if (m_pPhysicsObject)
            m_pPhysicsObject->AddChild(sub);
    }
}

// ---- State block -----------------------------------------------------------

int WWIISUnit::Store(PFile* file)
{
    // Load reads the fields in this same order, so a change here needs the same change there. The
    // additions are 64 bytes of class, 4 of flag and 4 of size, which is WWII_UNIT_BLOCK_EXTRA.
    int n = SUnit::Store(file);
    n += WriteStateChars(file, m_szScenarioClass, (int)sizeof m_szScenarioClass);
    n += WriteBigEndian32(file, (uint32_t)m_nFlagIndex);
    return WriteStateSize(file, n);
}

int WWIISUnit::Load(PFile* file)
{
    int n = SUnit::Load(file);
    // A failed engine block ends the load before any field of this class is touched.
    if (n < 0)
        return n;
    bool failed = false;
    {
        // The inner block ends this scope before Find is called below, so that Find looks for a
        // reader around this one; the failed flag carries the result out.
        UStateReadScope scope(file);
        n += ReadStateChars(file, m_szScenarioClass, (int)sizeof m_szScenarioClass);
        // The bytes come from a file and may hold no terminator, so the last one is forced to
        // zero.
        m_szScenarioClass[sizeof m_szScenarioClass - 1] = '\0';
        uint32_t flag = 0;
        n += ReadBigEndian(file, &flag);
        m_nFlagIndex = (int32_t)flag;
        n = STATE_READ_SIZE(file, n);
        if (scope.Failed()) {
            LogPrintf("Damaged unit record %s: %s\n", m_szName, scope.GetError());
            failed = true;
        }
    }
    // By now the class text and flag index may already hold damaged values, so a caller that gets
    // -1 must not rely on them.
    if (failed) {
        // A reader around this one learns that its data is damaged too.
        if (UStateReadScope::Find(file))
            STATE_READ_FAULT(file, "damaged unit record");
        return -1;
    }
    // The index has just changed, so the model's switch mask is brought into line with it.
    ApplyFlag(false);
    return n;
}
