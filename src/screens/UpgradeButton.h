#pragma once

#include "platform/events/Event.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "ui/animation/UIAnimator.h"

#include <cstdint>
#include <string>

namespace QNGameplay {

// One upgrade on the menu: its name, level, price and effect, bought with coins, or, after enough
// visits without the coins for it, offered for watching a video.
class UpgradeButton final : public skid::Component {
public:
    enum class CostType : int32_t { MONEY = 0, VIDEO = 1 };

    static constexpr const char* ANIM_DEFAULT = "Default";
    static constexpr const char* ANIM_VIDEO_REWARD = "VideoReward";
    static constexpr const char* ANIM_DISABLED = "Disabled";
    static constexpr const char* ANIM_MAX = "Max";
    static constexpr const char* ANIM_PRESS = "Press";
    // Played when the player taps an upgrade they cannot afford.
    static constexpr const char* ANIM_REFUSED = "Refused";
    static constexpr const char* SOUND_BUTTON_NEGATIVE = "ButtonNegative";
    static constexpr const char* MAX_TEXT_KEY = "UpgradeButtons.Max";
    static constexpr const char* SOUND_UPGRADE_BUTTON = "UpgradeButton";
    static constexpr int SOUND_CHANNEL = 2;
    static constexpr float VFX_PRESS_SPAWN_TIME = 1.0f;  // real seconds a press effect lives
    static constexpr const char* DEFAULT_COST_FORMAT = "#,##0";
    static constexpr const char* DEFAULT_LEVEL_STRING = "Level {0}";

    // Editor values; set before the button is created.
    struct Fields {
        std::string type;  // the upgrade's name
        skid::ui::Text* level = nullptr;
        skid::ui::Text* cost = nullptr;
        skid::ui::Text* name = nullptr;
        skid::ui::Text* value = nullptr;  // optional
        skid::ui::Button* button = nullptr;
        skid::GameObject* ftueUpgradeArrow = nullptr;  // optional hint arrow
        QNCore::UI::UIAnimator* uiAnimator = nullptr;  // optional
        std::string onPressVFX;                        // optional effect template
        std::string costValueFormat;                   // "#,##0" when empty
        std::string levelString = DEFAULT_LEVEL_STRING;
        // The effect is shown as value x valueScale (m/s as km/h: 3.6) in valueNumberFormat
        // ("#,##0"); the upgrade's own text of the value when the format is empty.
        float valueScale = 1.0f;
        std::string valueNumberFormat;
    };
    void Configure(const Fields& fields);

    CostType GetCostType() const { return m_costType; }
    int64_t GetUpgradeCost() const { return m_upgradeCost; }

    // Refreshes every text and the button's state.
    void UpdateUI();
    // Bound to the button.
    void OnPressed();
    // Bound to the press animation in the editor: "Press", then back to the resting look.
    void PlayPressAnimation();
    // A tap on the button while it cannot be bought: a shake and the negative sound.
    void OnRefusedTap();

    void OnCreate() override;
    void OnStart() override;
    void OnEnable() override;
    void OnUpdate() override;

private:
    void SetupVideoOffer();
    void OfferVideo();
    void PressWithVideo();
    void PressWithMoney();
    void OnVideoWatched();
    void OnGameStarted();
    void PlayState(const char* state);
    void PlayRestingState();
    void SpawnPressEffect();
    void SetInteractable(bool interactable);
    bool CanOfferVideo() const;
    bool TappedWhileUnusable() const;
    std::string ValueText() const;
    int64_t Balance() const;
    bool AtVisibleCap() const;
    std::string Localised(const std::string& key) const;

    std::string m_type;
    skid::ObjectRef<skid::ui::Text> m_level;
    skid::ObjectRef<skid::ui::Text> m_cost;
    skid::ObjectRef<skid::ui::Text> m_name;
    skid::ObjectRef<skid::ui::Text> m_value;
    skid::ObjectRef<skid::ui::Button> m_button;
    skid::ObjectRef<skid::GameObject> m_FTUEUpgradeArrow;
    skid::ObjectRef<QNCore::UI::UIAnimator> m_uiAnimator;
    std::string m_onPressVFX;
    std::string m_costValueFormat;
    std::string m_levelString = DEFAULT_LEVEL_STRING;
    float m_valueScale = 1.0f;
    std::string m_valueNumberFormat;

    int64_t m_upgradeCost = 0;
    CostType m_costType = CostType::MONEY;
    bool m_started = false;
    bool m_videoPending = false;  // a video is on screen; its answer is awaited
    skid::Connection m_onMoneyChanged;
    skid::Connection m_onGameStarted;
};

}  // namespace QNGameplay
