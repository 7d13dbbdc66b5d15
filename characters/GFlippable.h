// Mirrors a UI graphic (an image or a text) left-right, top-bottom or both about the centre of
// its rectangle by rewriting its vertex positions each time its mesh is built, so the transform
// keeps a positive scale. A change of the flags shows at the next rebuild.
// Names fixed by the game's design (keep them letter for letter): GFlippable, m_Horizontal, m_Veritical, horizontal,
// vertical, ModifyMesh.
#pragma once

#include <vector>

#include "platform/ui.h"

class GFlippable : public sb::MeshEffect {
public:
    bool m_Horizontal = false;
    bool m_Veritical = false;

    bool horizontal() const { return m_Horizontal; }
    void horizontal(bool on) { m_Horizontal = on; }
    bool vertical() const { return m_Veritical; }
    void vertical(bool on) { m_Veritical = on; }

    // Applies whenever the UI system calls it, enabled or not.
    void ModifyMesh(std::vector<sb::UiVertex>& vertices) override;
};
