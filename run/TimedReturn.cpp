#include "run/TimedReturn.h"

#include "platform/tween.h"
#include "run/GPoolManager.h"

namespace timed_return {

void Schedule(sb::Component& self, float delay) {
    sb::TweenEngine& tw = self.world().tweens();
    sb::Transform& t = self.transform();
    tw.Kill(&t);
    sb::GameObject* go = &self.gameObject();
    // An object that went back to the pool by other means (Clear) before its time is left there.
    tw.Scale(t, sb::Vector3::Zero(), 0.3f).SetDelay(delay).OnComplete([go] {
        if (!go->activeInHierarchy()) return;
        if (GPoolManager* pool = GPoolManager::instance()) pool->Despawn(go);
    });
    if (auto* body = self.GetComponent<sb::Rigidbody>()) {
        body->SetVelocity(sb::Vector3::Zero());
        body->SetAngularVelocity(sb::Vector3::Zero());
    }
}

}  // namespace timed_return
