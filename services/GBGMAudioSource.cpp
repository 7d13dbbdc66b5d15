/*
 * Alternates two sources through one flag. While m_IsFirstFree holds, the first source awaits the
 * next clip and the second is the busy one, on which FadeTo, Pause, UnPause and Stop act.
 * CrossFade starts the clip on the free source and flips the flag, and FadeSource then moves each
 * volume frame by frame as a routine.
 */
#include "services/GBGMAudioSource.h"

#include <algorithm>

bool GBGMAudioSource::isPlaying() const {
    return (m_First && m_First->isPlaying()) || (m_Second && m_Second->isPlaying());
}

void GBGMAudioSource::Play(sb::AudioClipPtr clip, float duration) {
    // This also ends a pending fade to pause or stop, whose callback would otherwise halt the new
    // music.
    StopAllRoutines();
    m_FadeToRoutine = {};
    CrossFade(std::move(clip), duration);
}

void GBGMAudioSource::CrossFade(sb::AudioClipPtr clip, float duration) {
    sb::AudioSource* fadeIn = nullptr;
    sb::AudioSource* fadeOut = nullptr;
    GetSource(fadeIn, fadeOut);
    m_IsFirstFree = !m_IsFirstFree;
    if (!fadeIn || !fadeOut) return;
    fadeIn->SetClip(std::move(clip));
    fadeIn->SetVolume(0);
    fadeIn->Play();
    StartRoutine(FadeSource(fadeIn, 0, 1, duration, Action{}));
    // Fading from the present volume avoids a jump when the old clip was itself still fading in.
    StartRoutine(FadeSource(fadeOut, fadeOut->volume(), 0, duration, [fadeOut] { fadeOut->Stop(); }));
}

void GBGMAudioSource::FadeTo(float to, float duration, Action callback) {
    if (m_FadeToRoutine.Running()) StopRoutine(m_FadeToRoutine);
    sb::AudioSource* busy = busySource();
    if (!busy) return;
    m_FadeToRoutine = StartRoutine(FadeSource(busy, busy->volume(), to, duration, std::move(callback)));
}

void GBGMAudioSource::Pause() {
    if (sb::AudioSource* s = busySource()) s->Pause();
}

void GBGMAudioSource::UnPause() {
    if (sb::AudioSource* s = busySource()) s->UnPause();
}

void GBGMAudioSource::Stop() {
    if (sb::AudioSource* s = busySource()) s->Stop();
}

void GBGMAudioSource::PlayDirect(sb::AudioClipPtr clip) {
    if (!m_First || !m_Second) return;
    m_First->Stop();
    m_Second->Stop();
    // The first source now holds the music, so the next cross-fade must bring its clip in on the
    // second.
    m_IsFirstFree = false;
    m_First->SetVolume(1);
    m_First->SetClip(std::move(clip));
    m_First->Play();
}

void GBGMAudioSource::GetSource(sb::AudioSource*& fadeInSource, sb::AudioSource*& fadeOutSource) const {
    fadeInSource = m_IsFirstFree ? m_First : m_Second;
    fadeOutSource = m_IsFirstFree ? m_Second : m_First;
}

sb::Routine GBGMAudioSource::FadeSource(sb::AudioSource* source, float from, float to, float duration,
                                        Action callback) {
    float counter = 0;
    for (;;) {
        // A duration of zero goes straight to the end value without a division. Fading from 1 to 0
        // over 0.5 s, a counter of 0.25 gives volume 0.5.
        const float fraction = duration > 0 ? std::clamp(counter / duration, 0.0f, 1.0f) : 1.0f;
        source->SetVolume(from + (to - from) * fraction);
        if (counter >= duration) {
            source->SetVolume(to);
            if (callback) callback();
            co_return;
        }
        counter += world().time().unscaledDeltaTime;
        co_await sb::NextFrame{};
    }
}
