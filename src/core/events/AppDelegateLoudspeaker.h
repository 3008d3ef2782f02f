#pragma once

#include "platform/engine/Engine.h"
#include "platform/events/Event.h"
#include "platform/scene/Component.h"

#include <string>

namespace QNCore::Events {

// Turns the platform's application notifications into events: ready once start-up has told it
// so, and the low-memory warning.
class AppDelegateLoudspeaker final : public skid::Component {
public:
    static constexpr const char* OBJECT_NAME = "AppDelegateLoudspeaker";

    skid::Event<> Ready;
    skid::Event<> MemoryWarning;
    // The app registered for remote notifications and has its token. A desktop never registers, so
    // nothing here raises it; a platform bridge (or a test) does.
    skid::Event<std::string> RegisteredForRemoteNotifications;

    void OnCreate() override {
        m_memoryWarning = GetEngine().MemoryWarning.Subscribe([this] { MemoryWarning.Raise(); });
    }

    void TellReady() {
        m_ready = true;
        Ready.Raise();
    }
    bool IsReady() const { return m_ready; }

private:
    skid::Connection m_memoryWarning;
    bool m_ready = false;
};

}  // namespace QNCore::Events
