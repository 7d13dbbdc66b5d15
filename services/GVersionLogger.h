// A developer display: the application's version in the top-right corner. It switches itself off
// when created; only a debug switch turns it on.
// Names fixed by the game's design (keep them letter for letter): GVersionLogger.
#pragma once

#include "platform/engine.h"

class GVersionLogger : public sb::Component {
protected:
    void OnCreated() override;
    void OnGui(sb::Gui& gui) override;
};

// The label layout of both displays on a w × h screen: a strip 2 % of the height tall across the
// top, the font as tall as the strip, dark blue text.
sb::GuiRect DiagnosticsRect(int width, int height);
sb::GuiStyle DiagnosticsStyle(int height, sb::TextAnchor alignment);
