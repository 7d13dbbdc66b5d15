/*
 * Adds a press listener to the object's event trigger, creating the trigger if there is none.
 * Without an audio manager the effect is skipped but the haptic tap still plays.
 */
#include "services/ButtonClickSound.h"

#include "platform/ui.h"
#include "services/GAudioManager.h"
#include "services/GHapticFeedback.h"

void ButtonClickSound::OnCreated() {
    sb::EventTrigger* trigger = GetComponent<sb::EventTrigger>();
    if (!trigger) trigger = &gameObject().AddComponent<sb::EventTrigger>();
    trigger->AddListener(sb::UiEventType::PointerDown, [this](sb::UiEventData&) { OnPointerDown(); });
}

void ButtonClickSound::OnPointerDown() {
    if (GAudioManager* audio = GAudioManager::instance()) audio->PlaySFX(index);
    GHapticFeedback::Play(sb::HapticType::LightImpact);
}
