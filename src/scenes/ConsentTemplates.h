#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Resources.h"
#include "services/gdpr/GDPRInterface.h"

namespace QNScenes {

// The consent popup's template.
void RegisterConsentTemplates(skid::Resources& resources);

// The consent text the game asks for and the popup it asks with, on the start-up object.
class ConsentDesign final : public skid::Component, public QNGDPR::GDPRInterface {
public:
    static constexpr const char* VERSION = "consent_1";
    static constexpr const char* PRIVACY_LINK = "https://skidline.example/privacy";

    const QNGDPR::GDPRData* GetGDPRData() const override;
    std::string GetGDPRPopUpTemplate() const override;
};

}  // namespace QNScenes
