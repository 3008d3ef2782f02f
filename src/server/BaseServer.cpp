/*
 * Numbers each wrapper's request group from a shared counter starting at 0.
 */
#include "server/BaseServer.h"

namespace QNServer {

BaseServer::BaseServer(std::string_view className)
    : m_requestGroupId(std::string(className) + std::to_string(s_instanceId++)) {}

}  // namespace QNServer
