#include "core/device/DeviceSettingsManager.h"

namespace QNCore {

std::string DeviceSettingsManager::CleanLanguageCode(const std::string& code) {
    if (code.find("zh") != std::string::npos)
        return code.find("Hant") != std::string::npos ? "zh_Hant" : "zh_Hans";
    size_t dash = code.find('-');
    if (dash == std::string::npos) return code;
    size_t second = code.find('-', dash + 1);
    return code.substr(0, dash) + "_" +
           code.substr(dash + 1, second == std::string::npos ? second : second - dash - 1);
}

}  // namespace QNCore
