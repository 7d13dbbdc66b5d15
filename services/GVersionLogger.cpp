/*
 * Draws the version label on each GUI pass while enabled; the rectangle and style are computed
 * from the current screen size by two free functions that other displays can share.
 */
#include "services/GVersionLogger.h"

sb::GuiRect DiagnosticsRect(int width, int height) {
    // Whole-number division: a height of 1280 gives a strip of 25 pixels.
    const int strip = height * 2 / 100;
    return {0, 0, static_cast<float>(width), static_cast<float>(strip)};
}

sb::GuiStyle DiagnosticsStyle(int height, sb::TextAnchor alignment) {
    sb::GuiStyle style;  // a new style on every draw
    style.fontSize = height * 2 / 100;
    style.color = sb::Color(0, 0, 0.5f, 1);
    style.alignment = alignment;
    return style;
}

void GVersionLogger::OnCreated() { SetEnabled(false); }

void GVersionLogger::OnGui(sb::Gui& gui) {
    const int w = sb::Screen::width(), h = sb::Screen::height();
    gui.DrawLabel(DiagnosticsRect(w, h), world().app().version(), DiagnosticsStyle(h, sb::TextAnchor::UpperRight));
}
