#pragma once

#include "platform/coroutine/Coroutine.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Text.h"
#include "ui/popups/PopUpBase.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace QNRating {

// The star popup: one to five stars; a high rating offers the store page, a low one (after a
// moment in which another star may still be chosen) the feedback e-mail. Stars fill one after
// another, in real time, so slow motion or a frozen race does not hold them.
class RatePopUp final : public QNCore::UI::PopUpBase {
public:
    static constexpr const char* RESOURCE_NAME = "Prefabs/Popups/RatePopUp";
    static constexpr int NUM_STARS = 5;
    // The star animators' states.
    static constexpr const char* STAR_EMPTY = "Empty";
    static constexpr const char* STAR_FILLED_IN = "FilledIn";
    // Names of the template's controls, as the autopilot and tests find them.
    static constexpr const char* ACTION_BUTTON = "ActionButton";
    static constexpr const char* NOT_NOW_BUTTON = "NotNowButton";
    static constexpr const char* LOCK_INPUT_LAYER = "LockInputLayer";
    static constexpr std::array<const char*, NUM_STARS> STAR_BUTTONS{"Star1", "Star2", "Star3", "Star4",
                                                                     "Star5"};
    // Texts.
    static constexpr const char* TITLE_TEXT = "RatingWidget.Title";
    static constexpr const char* GAME_NAME_TEXT = "Generic.GameName";
    static constexpr const char* PLEASE_RATE_TEXT = "RatingWidget.PleaseRate";
    static constexpr const char* RATE_TEXT = "RatingWidget.Rate";
    static constexpr const char* HIGH_PRIZE_TEXT = "RatingWidget.HighPrize";
    static constexpr const char* LOW_TEXT = "RatingWidget.Low";
    static constexpr const char* FEEDBACK_TEXT = "RatingWidget.Feedback";
    static constexpr const char* EMAIL_RECIPIENT_TEXT = "Feedback.EmailRecipient";
    static constexpr const char* EMAIL_SUBJECT_TEXT = "Feedback.EmailSubject";
    static constexpr const char* EMAIL_BODY_TEXT = "Feedback.EmailBody";
    // Analytics.
    static constexpr const char* RATE_US_PRESSED_EVENT = "rate_us_pressed";
    static constexpr const char* RATING_PARAM = "rating";
    // Real seconds.
    static constexpr float STAR_FILL_STEP = 0.1f;       // between one star filling and the next
    static constexpr float SHOW_BUTTONS_DELAY = 1.5f;   // a low rating waits this long for its button
    static constexpr float STORE_RETURN_WAIT = 5.0f;    // for the pause the trip to the store brings
    static constexpr int DEFAULT_REVIEW_THRESHOLD = 4;  // stars, when the settings name none

    struct Fields {
        skid::ui::Text* title = nullptr;
        skid::ui::Text* content = nullptr;
        skid::ui::Text* buttonText = nullptr;
        skid::GameObject* button = nullptr;  // the action button, hidden until there is an action
        std::array<skid::ui::Animator*, NUM_STARS> stars{};
        skid::GameObject* lockInputLayer = nullptr;  // covers the popup while the store opens
    };

    // The template's controls.
    void SetFields(const Fields& fields);

    void OnStart() override;
    // `number` from 1 to 5.
    void OnStarPressed(int number);
    void OnConfirmPressed();
    void OnNotNowPressed();
    // The player went to the store and came back: the popup has done its job.
    void OnApplicationPause(bool paused) override;

    int GetRating() const { return m_rating; }
    bool IsRated() const { return m_rated; }
    bool HasLeftFeedback() const { return m_leftFeedback; }

    // The feedback e-mail to the localised address, with the game's name and the player id.
    static std::string FeedbackAddress();
    // Stars from which the player is sent to the store.
    static int ReviewThreshold();

private:
    skid::Coroutine FillStar(int index, float delay);
    skid::Coroutine ShowButtons();
    skid::Coroutine WaitForTheStoreTrip();
    void ShowActionButton(const char* textKey);
    void SendRated() const;
    static void PlayButtonSound();

    Fields m_fields;
    int m_rating = 0;
    bool m_rated = false;
    bool m_leftFeedback = false;
    std::optional<skid::CoroutineHandle> m_showButtonsRoutine;
    std::vector<skid::CoroutineHandle> m_fillRoutines;  // fills still pending from the last press
    std::optional<skid::CoroutineHandle> m_storeTripRoutine;
};

}  // namespace QNRating
