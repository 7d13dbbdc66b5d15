// The component that plays the background music on two audio sources, so that a new clip fades in
// on one while the old one fades out on the other. It also fades, pauses, un-pauses and stops the
// source that holds the current music. Every fade counts real (unscaled) time, so music fades at
// the same speed while the game's time scale is 0.
// Names fixed by the game's design (keep them letter for letter): GBGMAudioSource, m_First, m_Second, isPlaying, Play,
// CrossFade, FadeTo, Pause, UnPause, Stop, PlayDirect, GetSource, FadeSource, m_IsFirstFree, m_FadeToRoutine.
#pragma once

#include "platform/engine.h"
#include "platform/function.h"
#include "platform/routine.h"

class GBGMAudioSource : public sb::Component {
public:
    using Action = sb::InplaceFunction<void()>;

    sb::AudioSource* m_First = nullptr;
    sb::AudioSource* m_Second = nullptr;

    // True while either source plays.
    bool isPlaying() const;

    // Stops every fade of this component, then cross-fades to `clip` over `duration` seconds.
    void Play(sb::AudioClipPtr clip, float duration);
    // Starts `clip` from volume 0 on the free source and fades it to 1 while the busy source fades
    // to 0 and then stops; the roles swap.
    void CrossFade(sb::AudioClipPtr clip, float duration);
    // Fades the busy source from its present volume to `to`, then runs `callback`. It replaces the
    // fade started by an earlier FadeTo (whose callback then never runs), not a cross-fade's.
    void FadeTo(float to, float duration, Action callback);
    void Pause();
    void UnPause();
    void Stop();
    // Plays `clip` at once on the first source at volume 1, no fade.
    void PlayDirect(sb::AudioClipPtr clip);
    // The free source (where the next clip fades in) and the busy one (the current music).
    void GetSource(sb::AudioSource*& fadeInSource, sb::AudioSource*& fadeOutSource) const;
    // A fade of `source` from `from` to `to` over `duration` real seconds; `callback` runs at its end.
    sb::Routine FadeSource(sb::AudioSource* source, float from, float to, float duration, Action callback);

    bool isFirstFree() const { return m_IsFirstFree; }
    sb::AudioSource* busySource() const { return m_IsFirstFree ? m_Second : m_First; }

private:
    bool m_IsFirstFree = true;
    sb::RoutineHandle m_FadeToRoutine;
};
