/*
 * Writes scores into texts, at once or as a count-up that OnUpdate advances. Initialise is the
 * single way in for a full redraw, from the start, a later enable or a change in the records, and
 * it branches to ShowGameOver for a finished game. That branch also stores the new records, so the
 * order of comparing, updating and showing matters there.
 */
#include "screens/ScoreWidget.h"

#include "core/Tessam.h"
#include "platform/math/Mathf.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"
#include "platform/ui/Text.h"
#include "screens/ScoreManager.h"

#include <algorithm>
#include <cmath>

namespace QNGameplay {

void ScoreWidget::SetTexts(const Texts& texts) {
    m_score = texts.score;
    m_bestScore = texts.bestScore;
    m_sessionBestScore = texts.sessionBestScore;
}

void ScoreWidget::SetTags(skid::GameObject* bestTag, skid::GameObject* dailyBestTag) {
    m_bestTag = bestTag;
    m_dailyBestTag = dailyBestTag;
}

void ScoreWidget::SetToDisable(std::vector<skid::GameObject*> onBest,
                               std::vector<skid::GameObject*> onSessionBest) {
    m_toDisableOnBest.assign(onBest.begin(), onBest.end());
    m_toDisableOnSessionBest.assign(onSessionBest.begin(), onSessionBest.end());
}

void ScoreWidget::OnStart() {
    if (m_where == TYPE::GAME)
        m_onScoreChanged = ScoreManager::ScoreChanged.Subscribe(
            [this](int32_t score) { Show(m_score.Get(), score, false); });
    m_onPlacementChanged = ScoreManager::PlacementChanged.Subscribe([this] { Initialise(); });
    Initialise();
    m_started = true;
}

void ScoreWidget::OnEnable() {
    // A game-over pass stores the records, so one made before OnStart would use up a new record
    // and leave OnStart's own pass nothing to announce.
    if (m_started) Initialise();
}

void ScoreWidget::Initialise() {
    // Unfinished counts are dropped, or they would go on overwriting the values shown below.
    m_tallies.clear();
    if (m_where == TYPE::GAMEOVER) {
        ShowGameOver();
        return;
    }
    Show(m_score.Get(), 0, false);
    Show(m_bestScore.Get(), ScoreManager::GetBestScore(), m_tallyBests);
    Show(m_sessionBestScore.Get(), ScoreManager::GetSessionBestScore(), m_tallyBests);
}

void ScoreWidget::ShowGameOver() {
    // All three are read before the update, since afterwards the score could no longer be above
    // either record.
    const int32_t score = ScoreManager::GetScore();
    const int32_t best = ScoreManager::GetBestScore();
    const int32_t sessionBest = ScoreManager::GetSessionBestScore();
    const bool newBest = score > best;
    const bool newSessionBest = score > sessionBest;

    if (m_bestTag) m_bestTag->SetActive(newBest);
    if (m_dailyBestTag) m_dailyBestTag->SetActive(!newBest && newSessionBest);
    if (newBest) QNCore::Tessam::PlayOneShotSFX(NEW_RECORD_SOUND, 1.0f, NEW_RECORD_CHANNEL);
    // Objects are only switched off here; without a record they keep the state they had.
    for (auto& object : m_toDisableOnBest)
        if (object && newBest) object->SetActive(false);
    for (auto& object : m_toDisableOnSessionBest)
        if (object && newSessionBest) object->SetActive(false);

    // Updating the records raises a placement change, which would show this again; the
    // connection is dropped for the update and taken again after it.
    m_onPlacementChanged = {};
    // With a score of 50 and an old best of 40, updating first shows 50 as the best, and updating
    // last shows 40. The record is stored in both cases.
    if (m_useUpdatedRecords) ScoreManager::UpdateRecords();
    Show(m_score.Get(), score, m_tallyScore);
    Show(m_bestScore.Get(), m_useUpdatedRecords ? ScoreManager::GetBestScore() : best, m_tallyBests);
    Show(m_sessionBestScore.Get(), m_useUpdatedRecords ? ScoreManager::GetSessionBestScore() : sessionBest,
         m_tallyBests);
    if (!m_useUpdatedRecords) ScoreManager::UpdateRecords();
    m_onPlacementChanged = ScoreManager::PlacementChanged.Subscribe([this] { Initialise(); });
}

void ScoreWidget::Show(skid::ui::Text* text, int32_t value, bool tally) {
    if (text == nullptr) return;
    // Zero has nothing to count up to and is written directly.
    if (!tally || value <= 0) {
        text->SetText(Format(value));
        return;
    }
    text->SetText(Format(0));
    m_tallies.push_back({text, value, 0.0f});
}

void ScoreWidget::OnUpdate() {
    // Tallies count in real time: a result screen shown in slow motion still counts briskly.
    for (Tally& tally : m_tallies) {
        if (!tally.text) continue;
        tally.elapsed += skid::Time::unscaledDeltaTime();
        // A target of 90 reads 18 after 0.1 s, a share of 0.2. The clamp makes the last step land
        // on the target even when a frame overshoots the half second.
        const float share = skid::Mathf::Clamp01(tally.elapsed / TALLY_SECONDS);
        tally.text->SetText(
            Format(static_cast<int32_t>(std::lround(share * static_cast<float>(tally.target)))));
    }
    // Removed after the loop, so a finished tally has already written its final value, and the
    // vector does not change while it is being walked.
    std::erase_if(m_tallies,
                  [](const Tally& tally) { return !tally.text || tally.elapsed >= TALLY_SECONDS; });
}

}  // namespace QNGameplay
