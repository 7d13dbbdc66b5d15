#include "run/GPoolManager.h"

#include <algorithm>

using sb::GameObject;

GameObject* GPoolManager::ObjectPool::Get() {
    GameObject* obj = nullptr;
    if (!_objectPool.empty()) {
        obj = _objectPool.back().get();
        _objectPool.pop_back();
    } else {
        obj = Create();
    }
    // A destroyed instance reads as none; it is not recorded, so bulk returns never meet it.
    if (obj) _spawned.emplace_back(obj);
    return obj;
}

namespace {
template <class V>
void Room(V& v, std::size_t n) {
    if (v.capacity() < n) v.reserve(std::max(n, v.capacity() * 2));
}
}  // namespace

GameObject* GPoolManager::ObjectPool::Create() {
    sb::World* w = sb::World::CurrentOrNull();
    SB_ASSERT(w, "a pool used with no world current");
    if (!w) return nullptr;
    ++_made;
    Room(_objectPool, _made);
    Room(_spawned, _made);
    return &w->Instantiate(*_gameObject);
}

bool GPoolManager::ObjectPool::Preload(sb::Transform& parent) {
    sb::World* w = sb::World::CurrentOrNull();
    SB_ASSERT(w, "a pool used with no world current");
    if (!w) return false;
    // Made and parked inside one build scope, so that none of its hooks runs now: it is switched
    // off before it wakes, and its created and enabled hooks run when it is first handed out, as
    // they would for an instance made then.
    w->BeginBuild();
    GameObject* obj = Create();
    obj->SetActive(false);
    obj->transform().SetParent(&parent, true);
    w->EndBuild();
    ++_preloaded;
    _objectPool.emplace_back(obj);
    return true;
}

void GPoolManager::ObjectPool::Push(GameObject* obj) {
    auto it = std::find(_spawned.begin(), _spawned.end(), sb::Ref<GameObject>(obj));
    if (it != _spawned.end()) _spawned.erase(it);
    _objectPool.emplace_back(obj);
}

bool GPoolManager::ObjectPool::Check(GameObject* obj) const {
    for (const auto& r : _spawned)
        if (r.get() == obj) return true;
    return false;
}

std::vector<GameObject*>& GPoolManager::ObjectPool::GetSpawned(std::vector<GameObject*>& buffer) const {
    buffer.clear();
    for (const auto& r : _spawned)
        if (GameObject* g = r.get()) buffer.push_back(g);
    return buffer;
}

GameObject* GPoolManager::Spawn(const sb::Template* tmpl) {
    if (!tmpl) {
        sb::Log::Error("Error Unable Spawn null Object");
        return nullptr;
    }
    GameObject* obj = nullptr;
    ObjectPool* from = nullptr;
    for (auto& pool : m_Pools)
        if (pool->gameObject() == tmpl) {
            from = pool.get();
            break;
        }
    if (!from) from = TakeWarmPool(tmpl);
    std::size_t made = from ? from->madeCount() : 0;
    if (from) obj = from->Get();
    if (!obj) {
        if (from) m_MadeInPlay += from->madeCount() - made;
        m_Pools.push_back(std::make_unique<ObjectPool>(tmpl));
        from = m_Pools.back().get();
        made = 0;
        obj = from->Get();
    }
    m_MadeInPlay += from->madeCount() - made;
    Room(m_Buffer, from->madeCount());  // bulk returns list a pool's instances there
    if (!obj) return nullptr;
    // Enable handlers run now, while a reused instance still hangs under the pool manager.
    obj->SetActive(true);
    obj->transform().SetParent(nullptr, true);
    return obj;
}

std::size_t GPoolManager::instanceCount() const {
    std::size_t n = 0;
    for (const auto& p : m_Pools) n += p->madeCount();
    for (const auto& p : m_Warm) n += p->madeCount();
    return n;
}

GPoolManager::ObjectPool* GPoolManager::TakeWarmPool(const sb::Template* tmpl) {
    for (std::size_t i = 0; i < m_Warm.size(); ++i)
        if (m_Warm[i]->gameObject() == tmpl) {
            m_Pools.push_back(std::move(m_Warm[i]));  // room was made when it was warmed
            m_Warm.erase(m_Warm.begin() + static_cast<std::ptrdiff_t>(i));
            return m_Pools.back().get();
        }
    return nullptr;
}

std::size_t GPoolManager::WarmUp(std::size_t budget) {
    std::size_t left = 0;
    for (std::size_t i = 0; i < preload.size(); ++i) {
        const Preload& p = preload[i];
        if (!p.prefab || p.count <= 0) continue;
        // A template already in use warms its first pool; any other waits in m_Warm, so that
        // m_Pools keeps the order in which play first asks for each template.
        ObjectPool* pool = nullptr;
        for (auto& q : m_Pools)
            if (q->gameObject() == p.prefab) {
                pool = q.get();
                break;
            }
        for (std::size_t k = 0; !pool && k < m_Warm.size(); ++k)
            if (m_Warm[k]->gameObject() == p.prefab) pool = m_Warm[k].get();
        if (!pool) {
            m_Warm.push_back(std::make_unique<ObjectPool>(p.prefab));
            pool = m_Warm.back().get();
            Room(m_Pools, m_Pools.size() + m_Warm.size());
        }
        const std::size_t want = static_cast<std::size_t>(p.count);
        while (pool->madeCount() < want && budget > 0 && pool->Preload(transform())) --budget;
        Room(m_Buffer, pool->madeCount());
        // A template named twice gets the larger count; what is left is counted once for it.
        bool countedElsewhere = false;
        for (std::size_t k = 0; k < preload.size() && !countedElsewhere; ++k)
            countedElsewhere = k != i && preload[k].prefab == p.prefab &&
                               (preload[k].count > p.count || (preload[k].count == p.count && k < i));
        if (!countedElsewhere && pool->madeCount() < want) left += want - pool->madeCount();
    }
    return left;
}

void GPoolManager::Despawn(GameObject* instance) {
    if (!instance) {
        sb::Log::Error("Error Unable Despawn null Object");
        return;
    }
    bool found = false;
    for (std::size_t i = 0; i < m_Pools.size(); ++i)
        if (m_Pools[i]->Check(instance)) {
            DespawnAndReset(*m_Pools[i], instance);
            found = true;
        }
    if (!found) sb::Log::Error("Unknown Despawn Object");
}

void GPoolManager::DespawnAndReset(ObjectPool& pool, GameObject* instance) {
    instance->SetActive(false);
    instance->transform().SetParent(&transform(), true);
    pool.Push(instance);
}

void GPoolManager::DespawnAll(const sb::Template* tmpl) {
    if (!tmpl) {
        sb::Log::Error("Error Unable Despawn null Object");
        return;
    }
    for (auto& pool : m_Pools)
        if (pool->gameObject() == tmpl) {
            pool->GetSpawned(m_Buffer);
            for (GameObject* g : m_Buffer) DespawnAndReset(*pool, g);
            return;
        }
    sb::Log::Error("Unknown Despawn Object");
}

void GPoolManager::DespawnEverything() {
    for (auto& pool : m_Pools) {
        pool->GetSpawned(m_Buffer);
        for (GameObject* g : m_Buffer) DespawnAndReset(*pool, g);
    }
}
