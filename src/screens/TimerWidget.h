#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

#include <functional>
#include <string>
#include <vector>

namespace skid::ui {
class Text;
}

namespace QNGameplay {

// A race clock shown in a text: counts up from 0, or down from a start time to a callback, and
// fires designer actions as the shown second reaches their times.
class TimerWidget final : public skid::Component {
public:
    enum class Format { MINUTES_SECONDS = 0, SECONDS = 1, SECONDS_PLUS_1 = 2 };
    struct TimeAction {
        int time = 0;  // shown second
        std::function<void()> action;
    };

    // The second at which the last timed action fired, for the actions to read.
    static int ActionTime() { return s_actionTime; }

    void SetDisplay(skid::ui::Text* display);
    void SetDisplayFormat(Format format) { m_displayFormat = format; }
    // Set before the widget is created; they are fired largest time first.
    void SetTimeActions(std::vector<TimeAction> actions);

    void StartTimer();
    void StartCountDown(float seconds, std::function<void()> callback);
    void PauseTimer() { m_running = false; }
    void ResumeTimer() { m_running = true; }
    // Back to 0 counting up, or to the count-down's start time.
    void Reset();
    void AddTime(float seconds);
    float GetTime() const { return m_timer; }
    bool IsRunning() const { return m_running; }
    void SetDisplay(const std::string& text);

    // The text for a time in seconds.
    static std::string FormatTime(float seconds, Format format);

    void OnCreate() override;
    void OnUpdate() override;

private:
    void Show();
    void FireTimedAction(int second);

    static inline int s_actionTime = 0;

    skid::ObjectRef<skid::ui::Text> m_display;
    Format m_displayFormat = Format::MINUTES_SECONDS;
    std::vector<TimeAction> m_timeActions;
    float m_timer = 0.0f;  // seconds
    bool m_running = false;
    bool m_countDown = false;
    float m_time = 0.0f;  // count-down start, seconds
    int m_lastSecond = -1;
    std::function<void()> m_countDownFinishedCallback;
};

}  // namespace QNGameplay
