#include "platform/analyticssdk/SdkStandIn.h"

#include "platform/engine/Engine.h"
#include "platform/log/Log.h"

namespace skid {

// The log copies name before m_name moves from it, which relies on m_log being declared first.
SdkStandIn::SdkStandIn(const Files* files, std::string name, Faults faults)
    : m_log(files, name), m_name(std::move(name)), m_faults(faults) {
    m_log.SetUnwritable(faults.logUnwritable);
}

SdkStandIn::~SdkStandIn() {
    // The coroutine uses this object, so it must not outlive it; the comparison avoids touching an
    // engine that is no longer current.
    if (m_engine && Engine::Current() == m_engine) m_engine->Coroutines().StopAll(this);
}

void SdkStandIn::BeginInitialisation(std::function<void(bool)> answered) {
    // A failed initialisation counts too, so it cannot be retried.
    if (m_state != State::NONE) {
        Log::Info("analytics SDK {}: already initialised, the second call does nothing", m_name);
        return;
    }
    m_state = State::PENDING;
    m_answered = std::move(answered);
    m_log.Write("initialise", {});
    if (m_faults.neverAnswers) return;
    m_engine = Engine::Current();
    // Without an engine the state stays PENDING until AnswerPending is called directly.
    if (m_engine) m_engine->Coroutines().Start(this, AnswerNextFrame());
}

Coroutine SdkStandIn::AnswerNextFrame() {
    co_await NextFrame{};
    AnswerPending();
}

void SdkStandIn::AnswerPending() {
    if (m_state != State::PENDING || m_faults.neverAnswers) return;
    const bool ready = !m_faults.initialisationFails;
    m_state = ready ? State::READY : State::FAILED;
    m_log.Write("initialised", {{"ok", ready}});
    if (!ready) Log::Warn("analytics SDK {}: initialisation failed", m_name);
    if (auto answered = std::move(m_answered)) answered(ready);
}

bool SdkStandIn::Accept(const char* call) {
    if (m_state == State::READY) return true;
    Log::Info("analytics SDK {}: {} refused before the SDK is initialised", m_name, call);
    m_log.Write("refused", {{"refused_call", std::string(call)}});
    return false;
}

SdkValue SdkStandIn::TrackingFlag() const {
    if (m_trackingFlag < 0) return std::string("unsettled");
    return m_trackingFlag == 1;
}

void SdkStandIn::WriteTrackingFlag(bool enabled) {
    m_trackingFlag = enabled ? 1 : 0;
    m_log.Write("advertiser_tracking", {{"advertiser_tracking", TrackingFlag()}});
}

}  // namespace skid
