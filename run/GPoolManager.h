// The object pool: hands out instances of templates and takes them back, so that the track's
// cubes, gems, decorations and effect pieces are reused instead of created and destroyed.
// A handed-out instance is active and has no parent; a free one is inactive under the pool manager.
// Names fixed by the game's design (keep them letter for letter): GPoolManager, ObjectPool, _gameObject, Get, Create,
// Push, Check, GetSpawned, Spawn, _objectPool, _spawned, Despawn, DespawnAll, DespawnEverything, DespawnAndReset,
// m_Pools, m_Buffer.
#pragma once

#include <memory>
#include <vector>

#include "platform/engine.h"
#include "run/MonoSingleton.h"

class GPoolManager : public MonoSingleton<GPoolManager> {
public:
    // One pool per template: a stack of free instances and the list of those handed out.
    class ObjectPool {
    public:
        explicit ObjectPool(const sb::Template* gameObject) : _gameObject(gameObject) {}
        const sb::Template* gameObject() const { return _gameObject; }
        // Pops a free instance, or creates one when none is free, and records it as handed out.
        // Yields none when the popped instance was destroyed behind the pool's back.
        sb::GameObject* Get();
        sb::GameObject* Create();
        void Push(sb::GameObject* obj);
        bool Check(sb::GameObject* obj) const;
        // Clears `buffer` and copies the handed-out instances into it, in hand-out order.
        std::vector<sb::GameObject*>& GetSpawned(std::vector<sb::GameObject*>& buffer) const;
        std::size_t freeCount() const { return _objectPool.size(); }
        std::size_t spawnedCount() const { return _spawned.size(); }
        // Instances this pool has made in all (handed out, free, or destroyed behind its back).
        std::size_t madeCount() const { return _made; }

    private:
        const sb::Template* _gameObject;
        std::vector<sb::Ref<sb::GameObject>> _objectPool;
        std::vector<sb::Ref<sb::GameObject>> _spawned;
        // Neither list can hold more than were made: both grow only when an instance is made, so
        // handing out and returning allocate nothing.
        std::size_t _made = 0;
    };

    sb::GameObject* Spawn(const sb::Template* tmpl);
    void Despawn(sb::GameObject* instance);
    void DespawnAll(const sb::Template* tmpl);
    void DespawnEverything();
    void DespawnAndReset(ObjectPool& pool, sb::GameObject* instance);

    const std::vector<std::unique_ptr<ObjectPool>>& pools() const { return m_Pools; }

private:
    std::vector<sb::GameObject*> m_Buffer;
    std::vector<std::unique_ptr<ObjectPool>> m_Pools;
};
