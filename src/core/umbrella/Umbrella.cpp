/*
 * Builds the single Umbrella on the first Instance() call and resets its service pointers to null
 * on Clear, without destroying the services.
 */
#include "core/umbrella/Umbrella.h"

namespace QNCore {

Umbrella& Umbrella::Instance() {
    static Umbrella s_instance;
    return s_instance;
}

void Umbrella::Clear() {
    m_core = CoreAccessor();
    m_ads = nullptr;
    m_analytics = nullptr;
    m_audio = nullptr;
    m_gameSettings = nullptr;
    m_gdpr = nullptr;
    m_haptics = nullptr;
    m_localisation = nullptr;
    m_market = nullptr;
    m_rating = nullptr;
    m_server = nullptr;
}

}  // namespace QNCore
