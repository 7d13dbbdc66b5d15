/*
 * Handles the touch of an object tagged Player: haptic tap, sound and one gem on the count come
 * first, then five fragments fly out from the gem's position and the gem itself goes back to the
 * pool.
 */
#include "run/Gem.h"

#include "characters/PlayerManager.h"
#include "run/GPoolManager.h"
#include "services/GAudioDefine.h"
#include "services/GAudioManager.h"
#include "services/GHapticFeedback.h"

void Gem::OnTriggerContact(const sb::Contact& contact) {
    if (!contact.gameObject || !contact.gameObject->CompareTag("Player")) return;
    GHapticFeedback::Play(sb::HapticType::LightImpact);
    if (GAudioManager* audio = GAudioManager::instance()) audio->PlaySFX(GAudioDefine::SFX::gem);
    if (PlayerManager* pm = PlayerManager::instance()) pm->IncreaseGem(1);
    GPoolManager* pool = GPoolManager::instance();
    if (!pool) return;
    sb::Random& rnd = world().random();
    const sb::Vector3 at = transform().position();
    for (int i = 0; i < 5; ++i) {
        sb::GameObject* piece = pool->Spawn(gemParticle);
        if (!piece) continue;
        // Scale is set after Spawn, because a pooled piece may still carry the scale of its last
        // use.
        piece->transform().SetLocalScale(sb::Vector3::One());
        piece->transform().SetPosition(at);
        if (auto* body = piece->GetComponent<sb::Rigidbody>()) {
            // A unit direction times 5 gives the pieces equal speed but scattered directions.
            body->SetVelocity(rnd.OnUnitSphere() * 5.0f);
            body->AddTorque({100, 100, 200});
        }
    }
    pool->Despawn(&gameObject());
}
