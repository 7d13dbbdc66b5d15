#include "characters/ScoreOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "characters/GTextScore.h"
#include "characters/PlayerManager.h"
#include "platform/tween.h"
#include "platform/ui.h"

void ScoreOverlay::OnFirstActive() {
    GOverlay::OnFirstActive();
    SB_ASSERT(m_TextScore && m_textScoreRect, "ScoreOverlay needs m_TextScore and m_textScoreRect set");
}

void ScoreOverlay::DoAnimAddScore() {
    sb::Transform& t = m_textScoreRect->transform();
    sb::TweenEngine& tweens = world().tweens();
    tweens.Kill(&t);
    const float s = std::min(t.localScale().x + 0.2f, 2.0f);
    t.SetLocalScale({s, s, s});
    tweens.Scale(t, 1.0f, 0.5f).SetEase(sb::Ease::OutBack);
}

void ScoreOverlay::AnimScoreToCurrent(float duration) {
    // One count at a time: a count left running would enable the score text again, and write
    // its own numbers, in the middle of the new one.
    StopRoutine(m_Count);
    m_Count = StartRoutine(IEAnimScore(duration));
}

sb::Routine ScoreOverlay::IEAnimScore(float duration) {
    const PlayerManager* pm = PlayerManager::instance();
    if (!pm) co_return;
    float counter = 0;
    const float from = static_cast<float>(pm->score());
    // Optional: a score text without a follower only shows what the count writes.
    GTextScore* follower = m_TextScore->GetComponent<GTextScore>();
    if (follower) follower->SetEnabled(false);
    co_await sb::NextFrame{};
    for (;;) {
        const int score = pm->score();
        const float fraction = duration > 0 ? std::clamp(counter / duration, 0.0f, 1.0f) : 1.0f;
        const int c = static_cast<int>(std::ceil(from + (static_cast<float>(score) - from) * fraction));
        if (counter >= duration || std::abs(c - score) < 4) {
            if (follower) follower->SetEnabled(true);
            co_return;
        }
        counter += world().time().deltaTime;
        m_TextScore->SetFormat("{0}", c);
        co_await sb::NextFrame{};
    }
}
