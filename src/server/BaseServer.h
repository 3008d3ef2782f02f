#pragma once

#include <string>
#include <string_view>

namespace QNServer {

// The base of the request wrappers: each wrapper of a run has its own request group, its class
// name followed by a process-wide instance number, so its callbacks can be told apart.
class BaseServer {
public:
    explicit BaseServer(std::string_view className);
    virtual ~BaseServer() = default;
    BaseServer(const BaseServer&) = delete;
    BaseServer& operator=(const BaseServer&) = delete;

    const std::string& GetRequestGroup() const { return m_requestGroupId; }
    virtual void CancelRequests() {}

private:
    static inline int s_instanceId = 0;
    std::string m_requestGroupId;
};

}  // namespace QNServer
