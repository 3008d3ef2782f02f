/*
 * Runs one upgrade's menu button, which sells the next level for coins or gives it for a watched
 * video. OnStart updates the saved visit counters and may switch m_costType to VIDEO; from then on
 * UpdateUI redraws the button whenever the balance changes or it is enabled again. A press goes to
 * the coin or the video path by m_costType, and a purchase on either path ends in a redraw at the
 * new level's cost. The level cap overrides both, putting the button back to MONEY and switching
 * it off.
 */
#include "screens/UpgradeButton.h"

#include "core/Tessam.h"
#include "core/stats/UseStatsManager.h"
#include "core/utils/TextFormat.h"
#include "gameplay/GameplayEvents.h"
#include "platform/engine/Engine.h"
#include "platform/math/SaturatingInt.h"
#include "platform/scene/Scene.h"
#include "platform/ui/EventSystem.h"
#include "progression/SimpleBank.h"
#include "progression/UpgradeManager.h"

namespace QNGameplay {
namespace {

using QNCore::Tessam;
using QNCore::SaveData::SubKey;

// Lives on a press effect's copy and takes it away after its time, whatever becomes of the button.
class PressEffectLifetime final : public skid::Component {
public:
    void OnStart() override { StartCoroutine(Expire()); }

private:
    skid::Coroutine Expire() {
        // Real time, so slow motion does not keep the effect on screen longer.
        co_await skid::WaitRealSeconds{UpgradeButton::VFX_PRESS_SPAWN_TIME};
        GetScene().Destroy(&GetGameObject());
    }
};

// May be null; callers check it before use.
UpgradeManager* Upgrades() {
    return UpgradeManager::Instance();
}

}  // namespace

// Has to run before OnCreate, which attaches the press listener to m_button and writes the name
// just once.
void UpgradeButton::Configure(const Fields& fields) {
    m_type = fields.type;
    m_level = fields.level;
    m_cost = fields.cost;
    m_name = fields.name;
    m_value = fields.value;
    m_button = fields.button;
    m_FTUEUpgradeArrow = fields.ftueUpgradeArrow;
    m_uiAnimator = fields.uiAnimator;
    m_onPressVFX = fields.onPressVFX;
    m_costValueFormat = fields.costValueFormat.empty() ? DEFAULT_COST_FORMAT : fields.costValueFormat;
    m_levelString = fields.levelString;
    m_valueScale = fields.valueScale;
    m_valueNumberFormat = fields.valueNumberFormat;
}

void UpgradeButton::OnCreate() {
    if (m_costValueFormat.empty()) m_costValueFormat = DEFAULT_COST_FORMAT;
    m_onMoneyChanged = SimpleBank::MoneyValueChanged.Subscribe([this](int64_t) {
        // Balance changes before OnStart are ignored, as the level string is not localised yet and
        // the offer is undecided.
        if (m_started) UpdateUI();
    });
    m_onGameStarted = GameplayEvents::GameStarted.Subscribe([this] { OnGameStarted(); });
    if (skid::ui::Button* button = m_button.Get()) {
        // The button holds this listener and may outlive the upgrade, so it captures a reference
        // that can be tested instead of `this`.
        skid::ObjectRef<UpgradeButton> self(this);
        button->AddListener([self] {
            if (UpgradeButton* upgrade = self.Get()) upgrade->OnPressed();
        });
    }
    if (UpgradeManager* upgrades = Upgrades(); upgrades && m_name) m_name->SetText(upgrades->GetName(m_type));
}

void UpgradeButton::OnStart() {
    if (UpgradeManager* upgrades = Upgrades(); upgrades && upgrades->Localised())
        m_levelString = Localised(m_levelString);
    const int64_t cost = Upgrades() ? Upgrades()->GetCost(m_type) : 0;
    // Counts the visits on which the coins were enough; UpdateUI compares the count with the hint
    // threshold, and a coin purchase sets it back to 0.
    if (Balance() >= cost) Tessam::IncrementAndSetInt(UpgradeManager::AFFORD_COST_KEY, SubKey(m_type), 1);
    if (Upgrades() && !Upgrades()->GetCostAdLocation(m_type).empty()) SetupVideoOffer();
    m_started = true;
    UpdateUI();
}

void UpgradeButton::OnEnable() {
    if (m_started) UpdateUI();
}

// Counts visits without enough coins and offers the video once they reach the target. Visits
// before enough games have been played this boot are not counted, and one with enough coins sets
// the count back to 0.
void UpgradeButton::SetupVideoOffer() {
    UpgradeManager* upgrades = Upgrades();
    // A finished upgrade has no level left to give away.
    if (!upgrades || AtVisibleCap()) return;
    const QNCore::Stats::UseStatsManager* stats = QNCore::Umbrella::Instance().Core().GetUseStats();
    const int32_t playsThisBoot = stats ? stats->GetNumberOfPlaysThisBoot() : 0;
    if (playsThisBoot < upgrades->GetGamesPlayedThisBootForVideoReward(m_type)) return;
    if (Balance() >= upgrades->GetCost(m_type)) {
        Tessam::SetInt(UpgradeManager::UNAFFORD_COST_KEY, 0, SubKey(m_type));
        return;
    }
    const int32_t visits = Tessam::IncrementAndSetInt(UpgradeManager::UNAFFORD_COST_KEY, SubKey(m_type), 1);
    const int32_t target = upgrades->GetCantAffordVideoRewardTarget(m_type);
    // With a target of 3 the offer comes when the count is 3 or more; a negative target turns it
    // off.
    if (target >= 0 && visits >= target) OfferVideo();
}

bool UpgradeButton::CanOfferVideo() const {
    const UpgradeManager* upgrades = Upgrades();
    if (!upgrades) return false;
    const std::string location = upgrades->GetCostAdLocation(m_type);
    return !location.empty() && Tessam::CanShowRewardAd(location);
}

void UpgradeButton::OfferVideo() {
    // An offer with no video behind it would be a dead button in place of a coin purchase.
    if (!CanOfferVideo()) return;
    PlayState(ANIM_VIDEO_REWARD);
    // In VIDEO mode UpdateUI leaves the button's look and interactable state alone, so a low
    // balance does not disable the offer.
    m_costType = CostType::VIDEO;
    SetInteractable(true);
}

void UpgradeButton::UpdateUI() {
    UpgradeManager* upgrades = Upgrades();
    if (!upgrades) return;
    const int64_t balance = Balance();
    m_upgradeCost = upgrades->GetCost(m_type);
    if (m_cost)
        m_cost->SetText(upgrades->GetCostFormatted(m_type, UpgradeManager::CURRENT_LEVEL, m_costValueFormat));
    if (m_value) m_value->SetText(ValueText());
    // Levels are stored from 0 but shown from 1, so level 0 fills the string with 1; the add
    // saturates instead of overflowing.
    if (m_level)
        m_level->SetText(QNCore::Utils::FormatComposite(
            m_levelString, {std::to_string(skid::SaturatingAdd(upgrades->GetLevel(m_type), 1))}));

    const bool atCap = AtVisibleCap();
    if (skid::GameObject* arrow = m_FTUEUpgradeArrow.Get()) {
        const int32_t visits = Tessam::GetInt(UpgradeManager::AFFORD_COST_KEY, 0, SubKey(m_type));
        const int32_t hintAfter = upgrades->GetAttemptsWhilstAvailableBeforeUpgradeHint(m_type);
        if (atCap) {
            // No threshold, too few visits or too few coins: the arrow then shows only for a first
            // purchase, and only with coins to spare. At cost 100 and balance 100 it stays off
            // although the button can be pressed.
            arrow->SetActive(false);
        } else if (hintAfter == -1 || visits < hintAfter || m_upgradeCost >= balance) {
            const bool purchased = Tessam::GetBool(UpgradeManager::PURCHASED_KEY, false, SubKey(m_type));
            arrow->SetActive(m_upgradeCost < balance && !purchased);
        } else if (m_costType == CostType::MONEY) {
            // Enough visits with coins to spare bring the arrow back even after earlier purchases.
            // While a video is offered it is left as it was.
            arrow->SetActive(true);
        }
    }

    if (atCap) {
        const std::string max = Localised(MAX_TEXT_KEY);
        // Replaces the level and cost written above, so this has to come after them.
        if (m_level) m_level->SetText(max);
        if (m_cost) m_cost->SetText(max);
        // The cap holds whatever the button was offering.
        m_costType = CostType::MONEY;
        SetInteractable(false);
        PlayState(ANIM_MAX);
        return;
    }
    if (m_costType == CostType::MONEY) {
        SetInteractable(balance >= m_upgradeCost);
        PlayState(balance < m_upgradeCost ? ANIM_DISABLED : ANIM_DEFAULT);
    }
}

void UpgradeButton::OnPressed() {
    if (m_costType == CostType::VIDEO)
        PressWithVideo();
    else
        PressWithMoney();
}

void UpgradeButton::PressWithVideo() {
    UpgradeManager* upgrades = Upgrades();
    if (!upgrades || m_videoPending) return;
    // The cap may have been reached since the offer was made; the refresh then switches the button
    // off and no video is shown.
    if (AtVisibleCap()) {
        UpdateUI();
        return;
    }
    // Set before the call because an answer may come back during it; set afterwards, it would stay
    // true and block every later video press.
    m_videoPending = true;
    skid::ObjectRef<UpgradeButton> self(this);
    Tessam::ShowRewardAd(
        upgrades->GetCostAdLocation(m_type),
        [self] {
            if (UpgradeButton* button = self.Get()) button->OnVideoWatched();
        },
        [self] {
            if (UpgradeButton* button = self.Get()) {
                // Cleared so the player can try again; if another video is available, the offer
                // stays.
                button->m_videoPending = false;
                // With no video to be had any more the coins buy the level again.
                if (!button->CanOfferVideo()) button->m_costType = CostType::MONEY;
                button->UpdateUI();
            }
        });
    // The press shows unless the answer has already come back (no video after all).
    if (m_videoPending) PlayPressAnimation();
}

void UpgradeButton::OnVideoWatched() {
    m_videoPending = false;
    UpgradeManager* upgrades = Upgrades();
    if (!upgrades) return;
    Tessam::SetInt(UpgradeManager::UNAFFORD_COST_KEY, 0, SubKey(m_type));
    // The cap may have been reached while the video played (another path bought the last level).
    if (!AtVisibleCap()) upgrades->Upgrade(m_type, true);
    // Set before the refresh so UpdateUI applies the coin rules again. The resting state comes
    // after it because it reads the m_upgradeCost stored there.
    m_costType = CostType::MONEY;
    UpdateUI();
    PlayRestingState();
    SpawnPressEffect();
}

void UpgradeButton::PressWithMoney() {
    UpgradeManager* upgrades = Upgrades();
    SimpleBank* bank = SimpleBank::Instance();
    if (!upgrades || !bank) return;
    // The cap is tested first, so at the cap Purchase is not called and no coins are taken.
    if (AtVisibleCap() || !bank->Purchase(upgrades->GetCost(m_type))) {
        SetInteractable(false);
        return;
    }
    Tessam::PlayOneShotSFX(SOUND_UPGRADE_BUTTON, 1.0f, SOUND_CHANNEL, 1.0f);
    Tessam::SetInt(UpgradeManager::AFFORD_COST_KEY, 0, SubKey(m_type));
    SpawnPressEffect();
    upgrades->Upgrade(m_type, false);
    Tessam::SetInt(UpgradeManager::UNAFFORD_COST_KEY, 0, SubKey(m_type));
    if (!Tessam::GetBool(UpgradeManager::PURCHASED_KEY, false, SubKey(m_type)))
        Tessam::SetBool(UpgradeManager::PURCHASED_KEY, true, SubKey(m_type));

    // Runs after Upgrade so m_upgradeCost holds the next level's cost, which the resting look
    // after the press animation is chosen by.
    UpdateUI();
    PlayPressAnimation();
    const int64_t nextCost = upgrades->GetCost(m_type);
    // A video follows a purchase only when there is a next level and the remaining coins do not
    // cover it.
    if (bank->CanAfford(nextCost) || AtVisibleCap()) return;
    if (upgrades->GetFreeUpgradeAfterUpgrading(m_type) && !upgrades->GetCostAdLocation(m_type).empty())
        OfferVideo();
}

void UpgradeButton::OnGameStarted() {
    if (!Upgrades() || Upgrades()->GetAdPersists(m_type) || m_costType != CostType::VIDEO) return;
    // Starting a game with the offer untaken resets the visit count, so the offer must be earned
    // again unless this upgrade's offer persists.
    Tessam::SetInt(UpgradeManager::UNAFFORD_COST_KEY, 0, SubKey(m_type));
}

void UpgradeButton::PlayPressAnimation() {
    QNCore::UI::UIAnimator* animator = m_uiAnimator.Get();
    // Without a press state there is no end of animation to wait for, so the resting look is set
    // at once.
    if (!animator || !animator->HasAnimationStateWithName(ANIM_PRESS)) {
        PlayRestingState();
        return;
    }
    skid::ObjectRef<UpgradeButton> self(this);
    animator->PlayAnimation(ANIM_PRESS, [self] {
        if (UpgradeButton* button = self.Get()) button->PlayRestingState();
    });
}

void UpgradeButton::OnUpdate() {
    // Polled each frame from the pointer itself, because a refused tap is one made while the
    // button is not interactable.
    if (TappedWhileUnusable()) OnRefusedTap();
}

bool UpgradeButton::TappedWhileUnusable() const {
    const skid::ui::Button* button = m_button.Get();
    // Only a button short of coins refuses a tap aloud; one at its cap or offering a video stays
    // silent.
    if (!button || button->IsInteractable() || m_costType != CostType::MONEY || AtVisibleCap()) return false;
    skid::ui::EventSystem* events = skid::ui::EventSystem::Find();
    if (!events || !events->IsPointerDownThisFrame()) return false;
    // The topmost thing under the pointer: a popup over the button keeps the tap.
    const skid::GameObject* hit = events->RaycastTopmost(skid::Input::Pointer().position);
    // Climbs from the object hit to its parents, so a tap on a label or icon inside the button
    // counts as a tap on the button.
    for (const skid::Transform* at = hit ? &hit->GetTransform() : nullptr; at; at = at->GetParent())
        if (at == &button->GetTransform()) return true;
    return false;
}

void UpgradeButton::OnRefusedTap() {
    Tessam::PlayOneShotSFX(SOUND_BUTTON_NEGATIVE, 1.0f, SOUND_CHANNEL, 1.0f);
    QNCore::UI::UIAnimator* animator = m_uiAnimator.Get();
    if (!animator) return;
    skid::ObjectRef<UpgradeButton> self(this);
    animator->PlayAnimation(ANIM_REFUSED, [self] {
        if (UpgradeButton* button = self.Get()) button->PlayRestingState();
    });
}

std::string UpgradeButton::ValueText() const {
    const UpgradeManager* upgrades = Upgrades();
    if (!upgrades) return {};
    // The scale is applied only together with a number format; without one, m_valueScale has no
    // effect.
    if (m_valueNumberFormat.empty()) return upgrades->GetValueFormatted(m_type);
    return upgrades->GetValueFormatted(m_type, UpgradeManager::CURRENT_LEVEL, m_valueScale,
                                       m_valueNumberFormat);
}

void UpgradeButton::PlayState(const char* state) {
    // Only a change of look restarts the state, so a refresh on every balance change does not.
    if (QNCore::UI::UIAnimator* animator = m_uiAnimator.Get()) animator->PlayAnimation(state, {}, 0.0f, true);
}

// Follows the same priority as UpdateUI: cap, then video, then coins. It uses the cost from the
// last UpdateUI, so that must have run first.
void UpgradeButton::PlayRestingState() {
    if (AtVisibleCap())
        PlayState(ANIM_MAX);
    else if (m_costType == CostType::VIDEO)
        PlayState(ANIM_VIDEO_REWARD);
    else
        PlayState(Balance() < m_upgradeCost ? ANIM_DISABLED : ANIM_DEFAULT);
}

void UpgradeButton::SpawnPressEffect() {
    if (m_onPressVFX.empty()) return;
    skid::GameObject* effect = GetScene().Instantiate(m_onPressVFX, &GetTransform());
    if (!effect) return;
    effect->SetActive(true);
    // The copy gets its own timer, so its removal does not depend on this component.
    effect->AddComponent<PressEffectLifetime>();
}

void UpgradeButton::SetInteractable(bool interactable) {
    if (skid::ui::Button* button = m_button.Get()) button->SetInteractable(interactable);
}

int64_t UpgradeButton::Balance() const {
    const SimpleBank* bank = SimpleBank::Instance();
    // With no bank the balance counts as 0, so an upgrade with a price cannot be bought.
    return bank ? bank->Money() : 0;
}

bool UpgradeButton::AtVisibleCap() const {
    const UpgradeManager* upgrades = Upgrades();
    return upgrades && upgrades->IsAtLevelCap(m_type);
}

std::string UpgradeButton::Localised(const std::string& key) const {
    std::string text = Tessam::GetLocalisedText(key);
    // A key with no translation is returned unchanged, so a plain string such as "Level {0}" still
    // works as the level text.
    return text.empty() ? key : text;
}

}  // namespace QNGameplay
