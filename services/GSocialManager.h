// The end-of-run screenshot: a full-screen picture for sharing and a square crop for the previews,
// captured at the end of the frame; writes the share file and opens the share sheet.
// Names fixed by the game's design (keep them letter for letter): GSocialManager, topScreenShot, screenshotTexture,
// m_ScreenshotTexture, m_FullScreenshotTexture, m_Busy, SaveScreenShot, WaitScreenShot, Share, IESaveScreenShot,
// IEWaitScreenShot, m_SaveToDisk.
#pragma once

#include <memory>

#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/function.h"
#include "run/MonoSingleton.h"

class GSocialManager : public MonoSingleton<GSocialManager> {
public:
    using Action = sb::InplaceFunction<void()>;

    int topScreenShot = 200;  // top margin of the crop, in pixels of an 800-pixel-high screen

    // The crop keeps at least one row.
    static constexpr sb::FieldList<GSocialManager, 1> kFields{
        "GSocialManager", {{sb::Field<GSocialManager>::Int("topScreenShot", &GSocialManager::topScreenShot, 0, 799)}}};

    const std::shared_ptr<sb::Texture2D>& screenshotTexture() const { return m_ScreenshotTexture; }
    const std::shared_ptr<sb::Texture2D>& fullScreenshotTexture() const { return m_FullScreenshotTexture; }
    bool busy() const { return m_Busy; }

    // Captures at the end of this frame; ignored (the action dropped) while a capture is pending.
    void SaveScreenShot(Action callback);
    // Calls the action once no capture is pending (at once when none is).
    void WaitScreenShot(Action callback);
    // Writes the share file when this capture was not written yet, opens the share sheet, calls
    // the action at once.
    void Share(const Action& OnCompleted);

    sb::Routine IESaveScreenShot(Action callback);
    sb::Routine IEWaitScreenShot(Action callback);

    // The square crop of a w × h screen with top margin t: side, left edge, bottom edge (origin
    // at the bottom left).
    struct Crop {
        int side, x, y;
    };
    static Crop CropFor(int w, int h, int t);

protected:
    void OnFirstActive() override;

private:
    bool m_Busy = false;
    bool m_SaveToDisk = false;
    std::shared_ptr<sb::Texture2D> m_ScreenshotTexture;
    std::shared_ptr<sb::Texture2D> m_FullScreenshotTexture;
};
