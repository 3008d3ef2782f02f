#pragma once

#include "platform/analyticssdk/SdkLog.h"
#include "platform/coroutine/Coroutine.h"

#include <functional>
#include <string>

namespace skid {

class Engine;

// What the stand-ins share: the log of what they receive, and an initialisation that answers on a
// later frame of the current engine (or when a test calls AnswerPending), with scripted faults.
class SdkStandIn {
public:
    struct Faults {
        bool initialisationFails = false;
        bool neverAnswers = false;
        bool logUnwritable = false;
    };

    SdkStandIn(const Files* files, std::string name, Faults faults);
    virtual ~SdkStandIn();
    SdkStandIn(const SdkStandIn&) = delete;
    SdkStandIn& operator=(const SdkStandIn&) = delete;

    // Answers an initialisation still waiting, as the next frame would.
    void AnswerPending();
    bool IsReady() const { return m_state == State::READY; }
    SdkLog& Journal() { return m_log; }

protected:
    // Starts the initialisation; `answered` runs when it answers (true: ready).
    void BeginInitialisation(std::function<void(bool)> answered);
    // True when the SDK is ready; otherwise the call is refused, logged and written as refused.
    bool Accept(const char* call);
    // The tracking flag as the log shows it: "unsettled" until the game hands one over.
    void WriteTrackingFlag(bool enabled);
    SdkValue TrackingFlag() const;

private:
    enum class State { NONE, PENDING, READY, FAILED };
    Coroutine AnswerNextFrame();

    SdkLog m_log;
    std::string m_name;
    Faults m_faults;
    State m_state = State::NONE;
    std::function<void(bool)> m_answered;
    Engine* m_engine = nullptr;
    int m_trackingFlag = -1;  // -1 unsettled, else 0 or 1
};

}  // namespace skid
