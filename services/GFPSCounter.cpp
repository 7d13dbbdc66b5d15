/*
 * Smooths the frame time by moving it a tenth of the way towards each new real-time sample, then
 * draws it beside its inverse: 0.02 s reads as 20.0 ms and 50 fps.
 */
#include "services/GFPSCounter.h"

#include "platform/format.h"
#include "services/GVersionLogger.h"

void GFPSCounter::OnCreated() { SetEnabled(false); }

void GFPSCounter::OnFrame() { deltaTime += (world().time().unscaledDeltaTime - deltaTime) * 0.1f; }

void GFPSCounter::OnGui(sb::Gui& gui) {
    const int w = sb::Screen::width(), h = sb::Screen::height();
    m_Text.clear();
    sb::AppendFormat(m_Text, "{0:0.0} ms ({1:0.} fps)", {deltaTime * 1000.0f, 1.0f / deltaTime});
    gui.DrawLabel(DiagnosticsRect(w, h), m_Text, DiagnosticsStyle(h, sb::TextAnchor::UpperLeft));
}
