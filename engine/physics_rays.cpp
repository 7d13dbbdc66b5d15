// Rays: Bullet's broadphase walks the boxes along the ray; the exact box test decides the hit.
#include "engine/physics_world.h"

namespace sb {

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask, RaycastHit* hit) {
    const Vector3 dir = direction.Normalized();
    if (dir.SqrLength() == 0 || !(maxDistance >= 0)) return false;
    maxDistance = std::min(maxDistance, kMaxRayDistance);
    Sync(false);
    if (!hit) return AnyHit(origin, dir, maxDistance, layerMask);
    RayCallback cb;
    cb.origin = origin;
    cb.dir = dir;
    cb.maxDistance = maxDistance;
    cb.best = maxDistance;
    cb.mask = layerMask;
    const btVector3 d = ToBt(dir);
    for (int i = 0; i < 3; ++i) cb.m_rayDirectionInverse[i] = d[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / d[i];
    for (int i = 0; i < 3; ++i) cb.m_signs[i] = cb.m_rayDirectionInverse[i] < 0;
    cb.m_lambda_max = maxDistance;
    RefreshStaleBounds();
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

bool PhysicsWorld::AnyHit(Vector3 origin, Vector3 dir, float maxDistance, uint32_t layerMask) const {
    for (std::size_t i = 0; i < rayBounds.size(); ++i) {
        const RayBound& rb = rayBounds[i];
        // Scaled to nothing or on a layer the ray ignores (as of the sync above: a change of
        // layer is a change the sync takes up).
        if (!(layerMask & rb.layerBit)) continue;
        // Behind the start, past the end or away from the line by more than the box reaches
        // (with room for rounding): the exact test would miss it.
        const Vector3 rel = rb.pos - origin;
        const float reach = rb.reach + 1e-4f * (std::fabs(rel.x) + std::fabs(rel.y) + std::fabs(rel.z));
        const float along = Vector3::Dot(rel, dir);
        if (along < -reach || along > maxDistance + reach) continue;
        if ((rel - dir * along).SqrLength() > reach * reach) continue;
        float t;
        Vector3 normal;
        if (RayBox(BoxOf(*colliders[i]), origin, dir, maxDistance, t, normal)) return true;
    }
    return false;
}

}  // namespace sb
