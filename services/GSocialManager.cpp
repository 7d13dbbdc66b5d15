#include "services/GSocialManager.h"

#include <algorithm>
#include <cstring>

#include "platform/share.h"

namespace {

// A texture for the next capture: a new one, unless nobody else holds the last one, which is then
// reused (each capture replaces its pixels, so a run's end costs no allocation once warm).
std::shared_ptr<sb::Texture2D> Fresh(std::shared_ptr<sb::Texture2D>& last) {
    if (last && last.use_count() == 1) return std::move(last);
    return std::make_shared<sb::Texture2D>();
}

}  // namespace

void GSocialManager::OnFirstActive() {
    topScreenShot =
        static_cast<int>(static_cast<float>(sb::Screen::height()) / 800.0f * static_cast<float>(topScreenShot));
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
    std::shared_ptr<sb::Texture2D> full = Fresh(m_FullScreenshotTexture);
    full->Resize(w, h, sb::TextureFormat::RGB24);
    full->SetMipChain(true);
    const sb::ScreenRect kept{crop.x, crop.y, std::max(crop.side, 0), std::max(crop.side, 0)};
    sb::CaptureScreen(world(), sb::ScreenRect{0, 0, w, h}, *full, &kept);
    full->Apply();
    m_FullScreenshotTexture = std::move(full);
    // The crop's bottom edge is `crop.y` from the bottom, so its top edge lies `h - crop.y - side`
    // (the top margin) below the top of the screen. It is cut from the full picture.
    std::shared_ptr<sb::Texture2D> square = Fresh(m_ScreenshotTexture);
    const int side = std::max(crop.side, 0);
    square->Resize(side, side, sb::TextureFormat::RGB24);
    square->SetMipChain(true);  // both are shown scaled down: the end screen's and the share's preview
    const sb::Texture2D& src = *m_FullScreenshotTexture;
    const int top = h - crop.y - side;
    if (side > 0 && src.width() == w && src.height() == h && crop.x >= 0 && top >= 0 && crop.x + side <= w &&
        top + side <= h) {
        const std::size_t rowBytes = static_cast<std::size_t>(side) * 3;
        for (int row = 0; row < side; ++row) {
            const std::size_t from =
                (static_cast<std::size_t>(top + row) * static_cast<std::size_t>(w) + static_cast<std::size_t>(crop.x)) *
                3;
            std::memcpy(square->pixels().data() + static_cast<std::size_t>(row) * rowBytes, src.pixels().data() + from,
                        rowBytes);
        }
    }
    square->Apply();
    m_ScreenshotTexture = std::move(square);
    m_Busy = false;
    if (callback) callback();
}

void GSocialManager::WaitScreenShot(Action callback) {
    if (m_Busy)
        StartRoutine(IEWaitScreenShot(std::move(callback)));
    else if (callback)
        callback();
}

sb::Routine GSocialManager::IEWaitScreenShot(Action callback) {
    while (m_Busy) co_await sb::NextFrame{};
    if (callback) callback();
}

void GSocialManager::Share(const Action& OnCompleted) {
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
