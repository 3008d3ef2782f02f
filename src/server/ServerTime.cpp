#include "server/ServerTime.h"

#include "core/utils/TimeUtils.h"

#include <limits>

namespace QNServer {

int64_t ServerTime::GetServerAdjustedEpochTimeMills() const {
    const int64_t now = QNCore::Utils::TimeUtils::GetEpochTimeMills();
    int64_t adjusted = 0;
    // The offset comes from the server: an absurd one saturates rather than wrapping around.
    if (__builtin_add_overflow(now, m_lastServerTimeOffset, &adjusted))
        return m_lastServerTimeOffset > 0 ? std::numeric_limits<int64_t>::max()
                                          : std::numeric_limits<int64_t>::min();
    return adjusted;
}

}  // namespace QNServer
