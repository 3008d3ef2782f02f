#pragma once

#include "server/BaseOptions.h"
#include "server/CollectionRequest.h"
#include "server/GDPRConsentRecord.h"

#include <memory>
#include <string>
#include <vector>

namespace QNServer {

// The player's consent answers, sent to the server.
class GDPR {
public:
    static constexpr const char* ENDPOINT = "gdpr";
    static constexpr const char* CONSENT = "consent";

    class GDPROptions : public BaseOptions {
    public:
        explicit GDPROptions(std::vector<std::shared_ptr<GDPRConsentRecord::Element>> consentList)
            : m_consentList(std::move(consentList)) {}

        // The common arguments, then "consent_list": each element with its uploadable keys only.
        void UpdateArgs(QNCore::JsonTable& args) const override;

    private:
        std::vector<std::shared_ptr<GDPRConsentRecord::Element>> m_consentList;
    };

    // PUT "gdpr/consent", kept on disk while queued and queued again at the next start when it was
    // not answered; sent through a freeze. Always in no group with cache time-out 0, whatever the
    // options hold. Returns the queue key, or empty when nothing was queued.
    static std::string Update(const GDPROptions& options, RequestCallbacks callbacks,
                              QNCore::IServer* server = nullptr);
};

}  // namespace QNServer
