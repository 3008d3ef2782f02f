/*
 * Connects the attribution SDK on construction and forwards the tracking flag.
 */
#include "analytics/TenjinProvider.h"

#include "platform/analyticssdk/AnalyticsSdk.h"

namespace QNAnalytics {

TenjinProvider::TenjinProvider(skid::IInstallAttributionSdk* sdk) : Provider(NAME), m_sdk(sdk) {
    // An SDK that is already connected is not connected again.
    if (m_sdk && !m_sdk->IsConnected()) m_sdk->Connect(API_KEY);
}

void TenjinProvider::SetTrackingPermission(bool allowed) {
    if (m_sdk) m_sdk->SetAdvertiserTrackingEnabled(allowed);
}

}  // namespace QNAnalytics
