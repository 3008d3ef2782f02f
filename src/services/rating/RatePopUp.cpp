/*
 * Runs the star popup from the first press to its closing. A press sets the rating and the filling
 * of the stars; a rating at or above the threshold settles at once, a lower one only after
 * ShowButtons has waited, and settling is what sets m_rated, sends the analytics event and enables
 * the confirm button. Confirming then leads to the store or to the feedback e-mail. Three kinds of
 * coroutine handle are kept so that a later press or a pause can stop waits that no longer apply.
 */
#include "services/rating/RatePopUp.h"

#include "core/Tessam.h"
#include "core/umbrella/Umbrella.h"
#include "core/utils/MailLink.h"
#include "platform/log/Log.h"
#include "settings/GameSettings.h"

namespace QNRating {

using QNCore::Tessam;
using QNCore::Umbrella;

namespace {
void Show(skid::GameObject* object, bool shown) {
    if (object) object->SetActive(shown);
}
void SetText(skid::ui::Text* text, const std::string& value) {
    if (text) text->SetText(value);
}
}  // namespace

// The button and the input blocker start hidden whatever state the template has them in; controls
// the template lacks may be null, as Show skips them.
void RatePopUp::SetFields(const Fields& fields) {
    m_fields = fields;
    Show(m_fields.button, false);
    Show(m_fields.lockInputLayer, false);
}

void RatePopUp::OnStart() {
    // The title has the game's name as a placeholder, so the name is looked up first and passed in
    // as its value.
    SetText(m_fields.title, Tessam::GetLocalisedText(TITLE_TEXT, {Tessam::GetLocalisedText(GAME_NAME_TEXT)}));
    SetText(m_fields.content, Tessam::GetLocalisedText(PLEASE_RATE_TEXT));
    Show(m_fields.button, false);
}

int RatePopUp::ReviewThreshold() {
    const auto settings = Tessam::GetGameSettings();
    return settings && settings->ratingsSettings ? settings->ratingsSettings->ratingReviewThreshold
                                                 : DEFAULT_REVIEW_THRESHOLD;
}

void RatePopUp::PlayButtonSound() {
    Tessam::PlaySFX(SOUND_BUTTON_NEGATIVE, 0.0f, true, false, {}, SOUND_CHANNEL, 1.0f);
}

void RatePopUp::OnStarPressed(int number) {
    // Once m_rated is set the rating is final: further stars are ignored, so the event goes out
    // once per popup with the rating that was settled.
    if (m_rated || IsClosing() || number < 1 || number > NUM_STARS) return;
    PlayButtonSound();
    m_rating = number;
    // A second press starts over: fills still pending from the first would outlast it.
    for (skid::CoroutineHandle routine : m_fillRoutines) StopCoroutine(routine);
    m_fillRoutines.clear();
    for (skid::ui::Animator* star : m_fields.stars)
        if (star) star->Play(STAR_EMPTY);
    // The first star fills at once and star i after i steps of 0.1 s: a press on the third star
    // fills the others at 0.1 s and 0.2 s. All delays count from the press, not from the star
    // before.
    for (int i = 0; i < number; ++i) {
        if (i == 0) {
            if (skid::ui::Animator* star = m_fields.stars[0]) star->Play(STAR_FILLED_IN);
            continue;
        }
        m_fillRoutines.push_back(StartCoroutine(FillStar(i, STAR_FILL_STEP * static_cast<float>(i))));
    }
    if (number >= ReviewThreshold()) {
        ShowActionButton(RATE_TEXT);
        SetText(m_fields.content, Tessam::GetLocalisedText(HIGH_PRIZE_TEXT));
        m_rated = true;
        // An earlier low press may still be waiting to show its button; left running it would put
        // the feedback text over the rate text and send a second event.
        if (m_showButtonsRoutine) StopCoroutine(*m_showButtonsRoutine);
        m_showButtonsRoutine.reset();
        SendRated();
        return;
    }
    SetText(m_fields.content, Tessam::GetLocalisedText(LOW_TEXT));
    // Each low press starts the 1.5 s wait afresh, so the player can still move from 2 stars to 5
    // until it runs out.
    if (m_showButtonsRoutine) StopCoroutine(*m_showButtonsRoutine);
    m_showButtonsRoutine = StartCoroutine(ShowButtons());
}

skid::Coroutine RatePopUp::FillStar(int index, float delay) {
    co_await skid::WaitRealSeconds{delay};
    if (skid::ui::Animator* star = m_fields.stars[static_cast<size_t>(index)]) star->Play(STAR_FILLED_IN);
}

skid::Coroutine RatePopUp::ShowButtons() {
    co_await skid::WaitRealSeconds{SHOW_BUTTONS_DELAY};
    // The handle is dropped first because this routine is about to end by itself and must not be
    // stopped through it later.
    m_showButtonsRoutine.reset();
    ShowActionButton(FEEDBACK_TEXT);
    m_rated = true;
    SendRated();
}

void RatePopUp::ShowActionButton(const char* textKey) {
    SetText(m_fields.buttonText, Tessam::GetLocalisedText(textKey));
    Show(m_fields.button, true);
}

// Called only where the rating has just become final, so m_rating is the last star pressed.
void RatePopUp::SendRated() const {
    QNCore::AnalyticsParams params;
    params.Set(RATING_PARAM, std::to_string(m_rating));
    Tessam::SendEvent(RATE_US_PRESSED_EVENT, params);
}

std::string RatePopUp::FeedbackAddress() {
    const std::string game = Tessam::GetLocalisedText(GAME_NAME_TEXT);
    return QNCore::Utils::MailLink::Compose(
        Tessam::GetLocalisedText(EMAIL_RECIPIENT_TEXT, {game}),
        Tessam::GetLocalisedText(EMAIL_SUBJECT_TEXT, {game}),
        Tessam::GetLocalisedText(EMAIL_BODY_TEXT, {Umbrella::Instance().Server().GetPlayerID()}));
}

void RatePopUp::OnConfirmPressed() {
    // The confirm button means nothing until a rating is settled, since m_rating decides below
    // where it leads.
    if (!m_rated || IsClosing()) return;
    PlayButtonSound();
    if (!Umbrella::Instance().Core().DeviceHasInternetReachability()) {
        // The popup stays under the information popup, to be confirmed once online.
        Tessam::ShowPopUpInfo({});
        return;
    }
    // With the default threshold of 4, ratings of 1 to 3 go to the e-mail and 4 or 5 to the store.
    // The popup closes whether or not the mail link opens.
    if (m_rating < ReviewThreshold()) {
        if (!Tessam::OpenLink(FeedbackAddress()))
            skid::Log::Warn("rating: the feedback e-mail could not be opened");
        Close();
        return;
    }
    // This build takes the Android branches of the settings.
    const auto settings = Tessam::GetGameSettings();
    const std::string link =
        settings && settings->links ? settings->links->appstoreAndroidURL : std::string();
    if (link.empty() || !Tessam::OpenLink(link)) {
        // Nothing would bring the player back to close the popup: it closes now.
        if (link.empty())
            skid::Log::Warn("rating: the settings give no store link; the popup closes");
        else
            skid::Log::Warn("rating: the store link could not be opened; the popup closes");
        Close();
        return;
    }
    Show(m_fields.lockInputLayer, true);
    // Tells OnApplicationPause that the next pause belongs to the store trip. It stays set when
    // the wait below runs out, so a late pause still closes the popup.
    m_leftFeedback = true;
    // After an earlier wait has unlocked the popup the player may confirm again; one wait at a
    // time may lift the blocker.
    if (m_storeTripRoutine) StopCoroutine(*m_storeTripRoutine);
    m_storeTripRoutine = StartCoroutine(WaitForTheStoreTrip());
}

skid::Coroutine RatePopUp::WaitForTheStoreTrip() {
    // The opener may start and find no browser: the blocker must not hold the game for good.
    co_await skid::WaitRealSeconds{STORE_RETURN_WAIT};
    // Cleared as the routine finishes, so that a pause coming later finds no wait to stop.
    m_storeTripRoutine.reset();
    skid::Log::Info("rating: no trip to the store came within {} s; the popup takes presses again",
                    STORE_RETURN_WAIT);
    Show(m_fields.lockInputLayer, false);
}

void RatePopUp::OnNotNowPressed() {
    if (IsClosing()) return;
    PlayButtonSound();
    Close();
}

// Pauses before the store link was opened are ignored, such as a phone call while choosing stars.
// After that the first notification closes the popup whichever way it goes, as the flag it brings
// is not looked at.
void RatePopUp::OnApplicationPause(bool /*paused*/) {
    if (!m_leftFeedback) return;
    if (m_storeTripRoutine) StopCoroutine(*m_storeTripRoutine);
    m_storeTripRoutine.reset();
    Show(m_fields.lockInputLayer, false);
    Close();
}

}  // namespace QNRating
