#pragma once

#include "platform/web/IWebTransport.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace skid::testing {

// A transport for unit tests that answers from a script and records every call it is given. It
// keeps the real transport's contract: completions only from `Poll`, in the order they fall due (in
// sending order among those due together), status 0 for a failure, and the real URL rule (plain
// http only to loopback; a refused call is answered with status 0 and is not recorded).
class ScriptedWebTransport final : public IWebTransport {
public:
    // `afterPolls`: how many polls the answer waits before it is due (0: the next poll).
    static constexpr int NEVER = -1;  // a server that never answers

    struct ScriptedAnswer {
        WebResponse response;
        int afterPolls = 0;
    };
    // Consulted when no queued answer matches; empty for "no answer scripted".
    using Handler = std::function<std::optional<ScriptedAnswer>(const WebRequest&)>;

    // A response with this status and body, and the error text the real transport would give.
    static WebResponse Reply(long status, std::string body);
    // A transport failure (status 0) with this error text.
    static WebResponse Failure(std::string error);

    // Answers the next call with this method to this URL (compared without its query), in the
    // order queued.
    void Answer(WebMethod method, const std::string& url, WebResponse response, int afterPolls = 0);
    void SetHandler(Handler handler) { m_handler = std::move(handler); }

    // Every call sent, in order (the full URL with its query, headers and body as given).
    const std::vector<WebRequest>& Requests() const { return m_requests; }
    // How many calls went to this URL (compared without its query), any method.
    size_t CountTo(const std::string& url) const;

    WebRequestId Send(WebRequest request, WebCompletion done) override;
    void Cancel(WebRequestId id) override;
    void Poll() override;
    size_t Pending() const override { return m_pending.size() + m_due.size(); }

    // The URL up to its query or fragment.
    static std::string WithoutQuery(const std::string& url);

private:
    struct Call {
        WebRequestId id;
        long duePoll;  // NEVER for a call never answered
        WebCompletion done;
        WebResponse response;
    };

    std::map<std::pair<WebMethod, std::string>, std::deque<ScriptedAnswer>> m_answers;
    Handler m_handler;
    std::vector<WebRequest> m_requests;
    std::vector<Call> m_pending;
    // Due and being delivered by the current poll (a completion may still cancel one of them).
    std::deque<Call> m_due;
    WebRequestId m_lastId = NO_REQUEST;
    long m_polls = 0;
};

}  // namespace skid::testing
