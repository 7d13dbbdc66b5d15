// Rays: Bullet's broadphase walks the boxes along the ray; the exact box test decides the hit.
#include "engine/physics_world.h"

namespace sb {

// Finds the nearest eligible collider by lowering the callback's `best` with each closer hit, so
// visiting order is free; `hit` may be null and is written only on success.
bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask, RaycastHit* hit) {
    const Vector3 dir = direction.Normalized();
    // The negated comparison also refuses a NaN distance.
    if (dir.SqrLength() == 0 || !(maxDistance >= 0)) return false;
    maxDistance = std::min(maxDistance, kMaxRayDistance);
    // The box tests read poses stored by the last sync.
    Sync(false);
    RayCallback cb;
    cb.origin = origin;
    cb.dir = dir;
    cb.maxDistance = maxDistance;
    cb.best = maxDistance;
    cb.mask = layerMask;
    const btVector3 d = ToBt(dir);
    // Direction (0, -1, 0) gives inverses (large, -1, large) and signs 0, 1, 0, with no division
    // by zero.
    for (int i = 0; i < 3; ++i) cb.m_rayDirectionInverse[i] = d[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / d[i];
    for (int i = 0; i < 3; ++i) cb.m_signs[i] = cb.m_rayDirectionInverse[i] < 0;
    cb.m_lambda_max = maxDistance;
    broadphase.rayTest(ToBt(origin), ToBt(origin + dir * maxDistance), cb);
    if (!cb.bestCollider) return false;
    if (hit) {
        hit->distance = cb.best;
        hit->point = origin + dir * cb.best;
        hit->normal = cb.bestNormal;
        hit->collider = cb.bestCollider;
        hit->gameObject = &cb.bestCollider->gameObject();
    }
    return true;
}

}  // namespace sb
