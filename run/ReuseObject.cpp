/*
 * Schedules a pooled object's shrink and return, then hides it by zero scale.
 */
#include "run/ReuseObject.h"

#include "run/TimedReturn.h"

void ReuseObject::OnEnabled() {
    timed_return::Schedule(*this, aliveTime);
    transform().SetLocalScale(sb::Vector3::Zero());
}
