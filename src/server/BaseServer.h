#pragma once

#include <memory>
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

protected:
    // Held weakly by the wrapper's callbacks: an answer arriving after the wrapper is gone is
    // dropped instead of reaching a delegate that may be gone too.
    std::weak_ptr<bool> AliveToken() const { return m_alive; }

private:
    static inline int s_instanceId = 0;
    std::string m_requestGroupId;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace QNServer
