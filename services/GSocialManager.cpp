#include "services/GSocialManager.h"

#include "platform/share.h"

void GSocialManager::OnFirstActive() {
    topScreenShot = static_cast<int>(static_cast<float>(sb::Screen::height()) / 800.0f * static_cast<float>(topScreenShot));
}

GSocialManager::Crop GSocialManager::CropFor(int w, int h, int t) {
    Crop c{};
    if (t + w <= h) {
        c.side = w;
        c.x = 0;
    } else {
        c.side = h - t;
        c.x = (w - c.side) / 2;
    }
    c.y = h - c.side - t;
    return c;
}

void GSocialManager::SaveScreenShot(Action callback) {
    if (m_Busy) return;
    m_Busy = true;
    StartRoutine(IESaveScreenShot(std::move(callback)));
}

sb::Routine GSocialManager::IESaveScreenShot(Action callback) {
    m_Busy = true;
    co_await sb::EndOfFrame{};
    const int w = sb::Screen::width(), h = sb::Screen::height();
    const Crop crop = CropFor(w, h, topScreenShot);
    m_SaveToDisk = false;
    auto full = std::make_shared<sb::Texture2D>(w, h, sb::TextureFormat::RGB24);
    sb::CaptureScreen(world(), sb::ScreenRect{0, 0, w, h}, *full);
    full->Apply();
    m_FullScreenshotTexture = std::move(full);
    // The crop's bottom edge is `crop.y` from the bottom, so its top edge lies `h - crop.y - side`
    // (the top margin) below the top of the screen.
    auto square = std::make_shared<sb::Texture2D>(crop.side, crop.side, sb::TextureFormat::RGB24);
    if (crop.side > 0) sb::CaptureScreen(world(), sb::ScreenRect{crop.x, h - crop.y - crop.side, crop.side, crop.side}, *square);
    square->Apply();
    m_ScreenshotTexture = std::move(square);
    m_Busy = false;
    if (callback) callback();
}

void GSocialManager::WaitScreenShot(Action callback) {
    if (m_Busy) StartRoutine(IEWaitScreenShot(std::move(callback)));
    else if (callback) callback();
}

sb::Routine GSocialManager::IEWaitScreenShot(Action callback) {
    while (m_Busy) co_await sb::NextFrame{};
    if (callback) callback();
}

void GSocialManager::Share(Action OnCompleted) {
    const std::string path = world().app().persistentDataPath() + "/share_screenshot.png";
    if (!m_SaveToDisk && m_FullScreenshotTexture) {
        m_SaveToDisk = true;
        m_FullScreenshotTexture->SavePNG(path);
    }
    sb::ShareRequest request;
    request.filePath = path;
    sb::shareSheet().Share(request);
    if (OnCompleted) OnCompleted();
}
