/*
 * Keeps a clock that runs up or down by frame time, shows it as text and fires actions at chosen
 * seconds. The start methods, Reset, AddTime and each running update all end in Show, which fires
 * a due action when the whole second changes and then redraws. Actions sit in one list sorted
 * largest time first: counting down takes from the front, counting up from the back. A fired
 * action is erased, and Reset does not bring it back.
 */
#include "screens/TimerWidget.h"

#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"
#include "platform/ui/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace QNGameplay {

void TimerWidget::SetDisplay(skid::ui::Text* display) {
    m_display = display;
}

void TimerWidget::SetTimeActions(std::vector<TimeAction> actions) {
    m_timeActions = std::move(actions);
    std::stable_sort(m_timeActions.begin(), m_timeActions.end(),
                     [](const TimeAction& a, const TimeAction& b) { return a.time > b.time; });
}

void TimerWidget::OnCreate() {
    if (!m_display) m_display = GetGameObject().GetComponent<skid::ui::Text>();
    SetTimeActions(std::move(m_timeActions));
}

void TimerWidget::StartTimer() {
    m_countDown = false;
    m_timer = 0.0f;
    m_lastSecond = -1;
    m_running = true;
    Show();
}

void TimerWidget::StartCountDown(float seconds, std::function<void()> callback) {
    m_countDown = true;
    // A NaN or infinite start becomes 0, as does a negative one, so the count-down ends on its
    // next update.
    m_time = std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f;
    m_timer = m_time;
    // The clock is never below 0, so -1 differs from any shown second and Show checks the actions
    // for the starting second at once.
    m_lastSecond = -1;
    m_countDownFinishedCallback = std::move(callback);
    m_running = true;
    Show();
}

void TimerWidget::Reset() {
    m_timer = m_countDown ? m_time : 0.0f;
    m_lastSecond = -1;
    Show();
}

void TimerWidget::AddTime(float seconds) {
    if (std::isfinite(seconds)) m_timer = std::max(m_timer + seconds, 0.0f);
    Show();
}

void TimerWidget::SetDisplay(const std::string& text) {
    if (m_display) m_display->SetText(text);
}

void TimerWidget::OnUpdate() {
    if (!m_running) return;
    if (m_countDown) {
        m_timer -= skid::Time::deltaTime();
        if (m_timer <= 0.0f) {
            // Clamped and stopped before Show and the callback, so both see a clock at exactly 0
            // that is no longer running.
            m_timer = 0.0f;
            m_running = false;
            Show();
            if (m_countDownFinishedCallback) m_countDownFinishedCallback();
            return;
        }
    } else {
        m_timer += skid::Time::deltaTime();
    }
    Show();
}

std::string TimerWidget::FormatTime(float seconds, Format format) {
    // Rounds down, and minutes are not wrapped into hours: 3661.5 gives 3661, shown as "61:01".
    const int shown = static_cast<int>(std::floor(std::max(seconds, 0.0f)));
    switch (format) {
        case Format::MINUTES_SECONDS:
            return fmt::format("{:02}:{:02}", shown / 60, shown % 60);
        case Format::SECONDS:
            return std::to_string(shown);
        case Format::SECONDS_PLUS_1:
            return std::to_string(shown + 1);
    }
    return std::to_string(shown);
}

void TimerWidget::Show() {
    const int second = static_cast<int>(std::floor(m_timer));
    if (second != m_lastSecond) FireTimedAction(second);
    m_lastSecond = second;
    SetDisplay(FormatTime(m_timer, m_displayFormat));
}

void TimerWidget::FireTimedAction(int second) {
    if (m_timeActions.empty()) return;
    // Counting down, the actions wait largest time first and the next one fires once the clock is
    // down to its time. Counting up, the smallest waits at the back and fires once the clock has
    // reached it, so an action is never fired before its second.
    auto due = m_countDown ? m_timeActions.begin() : std::prev(m_timeActions.end());
    const bool reached = m_countDown ? due->time >= second : due->time <= second;
    if (!reached) return;
    // Set before the action runs so it can read it; this is the shown second, not the action's own
    // time, and is shared by all timers.
    s_actionTime = second;
    // Moved out and erased before the call, so an action that changes the list does not destroy
    // itself while running.
    TimeAction action = std::move(*due);
    m_timeActions.erase(due);
    if (action.action) action.action();
}

}  // namespace QNGameplay
