#pragma once

#include "services/gdpr/GDPRData.h"

#include <string>

namespace QNGDPR {

// What the scene gives the consent manager: the consent data and the popup that asks for it.
class GDPRInterface {
public:
    virtual ~GDPRInterface() = default;
    // None: there is nothing to consent to; the player counts as having answered and consented.
    virtual const GDPRData* GetGDPRData() const = 0;
    // The resource name of the consent popup's template; empty: the player is not asked.
    virtual std::string GetGDPRPopUpTemplate() const = 0;
};

}  // namespace QNGDPR
