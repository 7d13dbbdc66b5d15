/*
 * Checks playback every frame and despawns the object once no sound is playing.
 */
#include "run/Sound.h"

#include "run/GPoolManager.h"

void Sound::OnFirstActive() { _audio = GetComponent<sb::AudioSource>(); }

void Sound::OnFrame() {
    if (_audio && _audio->isPlaying()) return;
    if (GPoolManager* pool = GPoolManager::instance()) pool->Despawn(&gameObject());
}
