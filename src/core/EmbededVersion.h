#pragma once

namespace QNCore {

// The build's version, stored with every save-data bucket and counted by the use statistics.
struct EmbededVersion {
    static constexpr const char* Version = "1.1.1.673";
};

}  // namespace QNCore
