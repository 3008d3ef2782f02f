#pragma once

#include <string>
#include <vector>

namespace QNGDPR {

// The consent text the player is asked to agree to, as the scene supplies it: localisation keys,
// the links in its body and the consent version its answers are stored under.
struct GDPRData {
    struct BodyLink {
        std::string bodyKey;
        std::string linkKey;
        std::string link;  // opened in the browser when the link text is pressed
    };

    std::string revokeConsentIosKey;
    std::string revokeConsentAndroidKey;
    std::string titleKey;
    std::string footerKey;
    std::vector<BodyLink> bodyLinks;
    std::string version;  // the consent id of the game's consent
    std::string acceptButton;
    std::string privacyPolicyVersion;
};

}  // namespace QNGDPR
