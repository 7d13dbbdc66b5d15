// The object pool: hands out instances of templates and takes them back, so that the track's
// cubes, gems, decorations and effect pieces are reused instead of created and destroyed.
// A handed-out instance is active and has no parent; a free one is inactive under the pool manager.
// Instances the run will need can be made ahead of play (`preload`, made by `WarmUp` while the
// scene loads), so that play itself makes none; those made later are counted (`madeInPlay`).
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
        // Of those, made ahead of play by the warm-up.
        std::size_t preloadedCount() const { return _preloaded; }
        // Makes an instance and parks it on the free stack (inactive, under `parent`) without
        // handing it out: its created and enabled hooks run when it is first handed out.
        bool Preload(sb::Transform& parent);

    private:
        const sb::Template* _gameObject;
        std::vector<sb::Ref<sb::GameObject>> _objectPool;
        std::vector<sb::Ref<sb::GameObject>> _spawned;
        // Neither list can hold more than were made: both grow only when an instance is made, so
        // handing out and returning allocate nothing.
        std::size_t _made = 0;
        std::size_t _preloaded = 0;
    };

    // How many instances of a template to have before play.
    struct Preload {
        const sb::Template* prefab = nullptr;
        int count = 0;
    };
    // Editor setting: the instances the warm-up makes, in this order.
    std::vector<Preload> preload;
    // Makes up to `budget` of the instances `preload` asks for that do not exist yet (a template's
    // first pool counts what it has made); returns how many are still to make. The loading calls it
    // slice by slice, so the instances cost no frame of play.
    std::size_t WarmUp(std::size_t budget);
    // Instances made because a free stack was empty when one was asked for: on demand, in play.
    // Zero while the warm-up covers what the run needs; it grows only past the largest run foreseen.
    std::size_t madeInPlay() const { return m_MadeInPlay; }

    sb::GameObject* Spawn(const sb::Template* tmpl);
    void Despawn(sb::GameObject* instance);
    void DespawnAll(const sb::Template* tmpl);
    void DespawnEverything();
    void DespawnAndReset(ObjectPool& pool, sb::GameObject* instance);

    const std::vector<std::unique_ptr<ObjectPool>>& pools() const { return m_Pools; }
    // Every instance made so far, in the pools play has used and in those only warmed.
    std::size_t instanceCount() const;

private:
    std::vector<sb::GameObject*> m_Buffer;
    std::vector<std::unique_ptr<ObjectPool>> m_Pools;
    // Pools the warm-up filled for templates that play has not asked for yet; each joins m_Pools
    // at its template's first Spawn.
    std::vector<std::unique_ptr<ObjectPool>> m_Warm;
    std::size_t m_MadeInPlay = 0;

    ObjectPool* TakeWarmPool(const sb::Template* tmpl);
};
