/*
 * Raises the soft descriptor limit to the request or the hard limit, whichever is smaller, and
 * never lowers it.
 */
#include "platform/storage/OpenFileLimit.h"

#include <sys/resource.h>

#include <algorithm>

namespace skid {

long RaiseOpenFileLimit(long wanted) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
    const auto target = limit.rlim_max == RLIM_INFINITY
                            ? static_cast<rlim_t>(wanted)
                            : std::min(static_cast<rlim_t>(wanted), limit.rlim_max);
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < target) {
        limit.rlim_cur = target;
        // After a refused raise the struct still holds the target, so the real limit is read
        // again.
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur == RLIM_INFINITY ? wanted : static_cast<long>(limit.rlim_cur);
}

}  // namespace skid
