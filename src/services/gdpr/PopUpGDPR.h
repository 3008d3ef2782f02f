#pragma once

#include "platform/scene/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "services/gdpr/GDPRData.h"
#include "ui/popups/PopUpBase.h"

#include <functional>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <vector>

namespace QNServer {
class GDPRServer;
}

namespace QNGDPR {

// The consent popup: the consent text with its links, a tick that unlocks OK, and (when the
// settings allow refusing) a no-thanks button. Agreeing stores, sends and then explains how to
// revoke; the popup stays until the player closes it.
class PopUpGDPR final : public QNCore::UI::PopUpBase {
public:
    static constexpr const char* RESOURCE_NAME = "Prefabs/Popups/PopUpGDPR";
    // Names of the template's controls, as the autopilot and tests find them.
    static constexpr const char* TICK_BUTTON = "TickButton";
    static constexpr const char* OK_BUTTON = "OkButton";
    static constexpr const char* NO_THANKS_BUTTON = "NoThanksButton";
    static constexpr const char* LINK_BUTTON = "LinkButton";
    static constexpr const char* CLOSE_BUTTON = "CloseButton";
    // Analytics events and their parameters.
    static constexpr const char* POPUP_SHOWN_EVENT = "gdpr_popup_shown";
    static constexpr const char* LINK_PRESSED_EVENT = "gdpr_link_pressed";
    static constexpr const char* NO_THANKS_EVENT = "gdpr_no_thanks_pressed";
    static constexpr const char* AGREE_EVENT = "gdpr_I_agree_ok_pressed";
    static constexpr const char* NO_CONSENT_PARAM = "no_consent_allowed";
    static constexpr const char* VERSION_PARAM = "version";

    struct Fields {
        skid::ui::Text* title = nullptr;
        skid::ui::Text* body = nullptr;
        skid::ui::Button* link = nullptr;
        skid::ui::Text* linkText = nullptr;
        skid::GameObject* tickMark = nullptr;  // shown while ticked
        skid::ui::Button* ok = nullptr;
        skid::ui::Text* okLabel = nullptr;
        skid::GameObject* noThanks = nullptr;
        skid::GameObject* footer = nullptr;
        skid::GameObject* acceptGroup = nullptr;  // the tick, OK and no-thanks
        skid::GameObject* revokeGroup = nullptr;  // shown once agreed
        // Further body texts and link buttons (with their text), for the body links after the first.
        std::function<skid::ui::Text*(int index)> addBodyText;
        std::function<std::pair<skid::ui::Button*, skid::ui::Text*>(int index)> addLink;
    };

    static constexpr glm::vec4 ENABLED_LABEL_COLOUR{1.0f, 1.0f, 1.0f, 1.0f};

    PopUpGDPR();
    ~PopUpGDPR() override;

    // The template's controls; the popup keeps the OK label's first colour.
    void SetFields(const Fields& fields);

    void Configure(const GDPRData& data);
    void OnLinkPressed(const std::string& link);
    void OnTickPressed();
    void OnAgreePressed(bool agreed);

    bool IsTicked() const { return m_ticked; }
    bool IsAgreed() const { return m_agreed; }

private:
    static bool AllowNoConsent();
    void SetLinkAction(skid::ui::Button* button, const std::string& link);

    Fields m_fields;
    std::unique_ptr<QNServer::GDPRServer> m_server;
    GDPRData m_data;
    glm::vec4 m_okLabelColour{1.0f};
    bool m_ticked = false;
    bool m_agreed = false;
    std::vector<skid::ObjectRef<skid::GameObject>> m_copies;  // removed once agreed
    std::vector<skid::ObjectRef<skid::GameObject>> m_links;
};

}  // namespace QNGDPR
