// Base of the scene components that exist once in the game scene: T::instance() finds the first
// active component of type T in the loaded scenes at first use and caches it. It never creates
// one; it yields none when there is none, and looks again once the cached one is destroyed.
// Names fixed by the game's design (keep them letter for letter): MonoSingleton, instance, s_instance.
#pragma once

#include "platform/engine.h"

template <class T>
class MonoSingleton : public sb::Component {
public:
    static T* instance() {
        if (!s_instance) {
            sb::World* w = sb::World::CurrentOrNull();
            SB_ASSERT(w, "a singleton looked up with no world current");
            s_instance = w ? w->FindObjectOfType<T>() : nullptr;
        }
        return s_instance.get();
    }

protected:
    MonoSingleton() = default;

private:
    static inline sb::Ref<T> s_instance;
};
