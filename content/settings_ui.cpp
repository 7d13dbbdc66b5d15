/*
 * Builds the two settings switches from one shared helper, which makes a square button holding two
 * icon labels and gives it the click sound. Each public builder then adds its own setting
 * component to that button and hands it both icon objects. Nothing here chooses which icon shows
 * or reads the current setting.
 */
#include "content/settings_ui.h"

#include "content/screens_ui.h"
#include "services/ButtonAudioSetting.h"
#include "services/ButtonClickSound.h"
#include "services/ButtonVibrateSetting.h"
#include "services/GAudioDefine.h"

namespace sb::content::settings {

namespace {

// Icon font code points, UTF-8.
constexpr const char* kVolumeUp = "\xef\x80\xa8";   // U+F028
constexpr const char* kVolumeOff = "\xef\x80\xa6";  // U+F026
constexpr const char* kBell = "\xef\x83\xb3";       // U+F0F3
constexpr const char* kBellSlash = "\xef\x87\xb6";  // U+F1F6

// `on` and `off` are outputs: both are set before the return and point at children of the returned
// button.
GButton& IconButton(World& w, Transform& parent, const ToggleSpec& spec, const char* onIcon, const char* offIcon,
                    GameObject*& on, GameObject*& off) {
    const float size = spec.size;
    // The anchor and transition keep their defaults: centred, and Shadow, without which a Plain
    // button would not sink.
    GButton& b = screens::Button(w, parent,
                                 {.name = spec.name,
                                  .position = spec.position,
                                  .size = {size, size},
                                  .color = spec.color,
                                  .shadow = spec.shadow,
                                  .look = screens::ButtonLook::Plain});
    // Half the button's side, so a size of 120 gives a font size of 60. The icon font must be
    // named because Label defaults to the body face.
    on = &screens::Label(w, b.transform(), "On", onIcon, size * 0.5f, screens::Colors::kPaleInk, UiFont::Icon)
              .gameObject();
    off = &screens::Label(w, b.transform(), "Off", offIcon, size * 0.5f, screens::Colors::kPaleInk, UiFont::Icon)
               .gameObject();
    AddClickSound(b.gameObject());
    return b;
}

}  // namespace

void AddClickSound(GameObject& go) { go.AddComponent<ButtonClickSound>().index = GAudioDefine::SFX::UIConfirm; }

GButton& SoundToggle(World& w, Transform& parent, const ToggleSpec& spec) {
    GameObject *on = nullptr, *off = nullptr;
    GButton& b = IconButton(w, parent, spec, kVolumeUp, kVolumeOff, on, off);
    ButtonAudioSetting& t = b.gameObject().AddComponent<ButtonAudioSetting>();
    // "On" means sound is on, so it goes in the unmuted slot; swapping the two would show the
    // icons reversed.
    t.m_UnMuteObject = on;
    t.m_MuteObject = off;
    return b;
}

GButton& VibrateToggle(World& w, Transform& parent, const ToggleSpec& spec) {
    GameObject *on = nullptr, *off = nullptr;
    GButton& b = IconButton(w, parent, spec, kBell, kBellSlash, on, off);
    ButtonVibrateSetting& t = b.gameObject().AddComponent<ButtonVibrateSetting>();
    t.m_VibrateObject = on;
    t.m_OffVibrateObject = off;
    return b;
}

}  // namespace sb::content::settings
