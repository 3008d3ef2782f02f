/*
 * Builds the client A/B test asset in code: one enabled entry with two equally weighted groups.
 */
#include "scenes/ClientABTestDesign.h"

namespace QNScenes {

QNCore::ClientABTestScriptable ClientABTestDesign::Asset() {
    QNCore::ClientABTestScriptable asset;
    asset.clientABTests.push_back({true, NEUTRAL_TEST, {{"neutral_a", 1.0f}, {"neutral_b", 1.0f}}});
    return asset;
}

}  // namespace QNScenes
