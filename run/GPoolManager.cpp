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
    if (!w) return nullptr;
    ++_made;
    Room(_objectPool, _made);
    Room(_spawned, _made);
    return &w->Instantiate(*_gameObject);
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
    bool matched = false;
    for (auto& pool : m_Pools)
        if (pool->gameObject() == tmpl) {
            obj = pool->Get();
            Room(m_Buffer, pool->madeCount());  // bulk returns list a pool's instances there
            matched = true;
            break;
        }
    if (!matched || !obj) {
        m_Pools.push_back(std::make_unique<ObjectPool>(tmpl));
        obj = m_Pools.back()->Get();
        Room(m_Buffer, m_Pools.back()->madeCount());
        if (!obj) return nullptr;
    }
    // Enable handlers run now, while a reused instance still hangs under the pool manager.
    obj->SetActive(true);
    obj->transform().SetParent(nullptr, true);
    return obj;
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
