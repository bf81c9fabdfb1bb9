// The control types a layout's CONTROL sections name, and what the dialog
// does for each kind besides constructing and adding it.
#include "ui/IDialog.h"
#include "ui/ILayoutValues.h"

#include "engine/UNumberedProfile.h"
#include "ui/IDialogState.h"
#include "ui/ISlider.h"

namespace {

// Sliders and scroll bars take their range and insets from the section with
// the state store marked not loaded, then the common initial state.
IControl* AddSlider(IDialog* dialog, UNumberedProfile& profile, const char* section, ISlider* slider)
{
    if (!slider->IsBuilt()) {
        delete slider;
        return nullptr;
    }
    dialog->AddControl(slider);
    const bool loaded = g_pDialogState != nullptr && g_pDialogState->m_bLoaded;
    if (g_pDialogState != nullptr)
        g_pDialogState->m_bLoaded = false;
    int value = 0;
    if (GetLayoutInt(profile, section, "Min", &value, 0))
        slider->SetMin(value);
    if (GetLayoutInt(profile, section, "Max", &value, 0))
        slider->SetMax(value);
    if (GetLayoutInt(profile, section, "InitialValue", &value, 0))
        slider->SetValue(value);
    if (GetLayoutInt(profile, section, "ThumbInsetMin", &value, 0))
        slider->SetInsetMin(value);
    if (GetLayoutInt(profile, section, "ThumbInsetMax", &value, 0))
        slider->SetInsetMax(value);
    if (g_pDialogState != nullptr)
        g_pDialogState->m_bLoaded = loaded;
    dialog->InitControlState(profile, section, slider->GetId());
    return slider;
}

IControl* MakeSlider(IDialog* dialog, UNumberedProfile& profile, const char* section)
{
    return AddSlider(dialog, profile, section, new ISlider(profile, section, true));
}

IControl* MakeScrollBar(IDialog* dialog, UNumberedProfile& profile, const char* section)
{
    return AddSlider(dialog, profile, section, new IScrollBar(profile, section, true));
}

const IControlType c_aStandardTypes[] = {
    { "SLIDER", MakeSlider },
    { "SCROLLBAR", MakeScrollBar },
    { nullptr, nullptr },
};

} // namespace

const IControlType* IDialog::StandardControlTypes()
{
    return c_aStandardTypes;
}
