/*
 * Reflects each vertex about the rectangle's centre, so with the centre at 50 an x of 30 becomes
 * 70.
 */
#include "characters/GFlippable.h"

void GFlippable::ModifyMesh(std::vector<sb::UiVertex>& vertices) {
    const sb::RectTransform* rt = GetComponent<sb::RectTransform>();
    const sb::Vector2 c = rt ? rt->rect().center() : sb::Vector2{};
    for (sb::UiVertex& v : vertices) {
        if (m_Horizontal) v.position.x = 2 * c.x - v.position.x;
        if (m_Veritical) v.position.y = 2 * c.y - v.position.y;
    }
}
