/*
 * Answers web calls from memory, with a count of polls as its clock. Send settles each call's
 * response at once and files it under the poll at which it falls due, and Poll advances the count
 * and hands over what is due. Answers must therefore be queued, or a handler set, before the call
 * they serve is sent.
 */
#include "support/ScriptedWebTransport.h"

#include "platform/web/CurlWebTransport.h"

#include <algorithm>

namespace skid::testing {

// Leaves `error` at the default of a fresh WebResponse, which the tests see as "OK".
WebResponse ScriptedWebTransport::Reply(long status, std::string body) {
    WebResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

WebResponse ScriptedWebTransport::Failure(std::string error) {
    WebResponse response;
    response.error = std::move(error);
    return response;
}

// With neither mark, find_first_of gives npos and substr keeps the whole URL.
std::string ScriptedWebTransport::WithoutQuery(const std::string& url) {
    return url.substr(0, url.find_first_of("?#"));
}

void ScriptedWebTransport::Answer(WebMethod method, const std::string& url, WebResponse response,
                                  int afterPolls) {
    m_answers[{method, WithoutQuery(url)}].push_back({std::move(response), afterPolls});
}

size_t ScriptedWebTransport::CountTo(const std::string& url) const {
    const std::string base = WithoutQuery(url);
    return static_cast<size_t>(std::count_if(m_requests.begin(), m_requests.end(), [&](const WebRequest& r) {
        return WithoutQuery(r.url) == base;
    }));
}

WebRequestId ScriptedWebTransport::Send(WebRequest request, WebCompletion done) {
    const WebRequestId id = ++m_lastId;
    // Checked before the script is consulted, so a refused call uses up no queued answer.
    if (std::string refusal = CurlWebTransport::RefusalReason(request.url); !refusal.empty()) {
        m_pending.push_back({id, m_polls + 1, std::move(done), Failure(std::move(refusal))});
        return id;
    }
    std::optional<ScriptedAnswer> answer;
    // A used-up queue stays in the map, so finding the key does not prove an answer is left.
    if (auto queued = m_answers.find({request.method, WithoutQuery(request.url)});
        queued != m_answers.end() && !queued->second.empty()) {
        answer = std::move(queued->second.front());
        queued->second.pop_front();
    } else if (m_handler) {
        answer = m_handler(request);
    }
    if (!answer) {
        answer =
            ScriptedAnswer{Failure("no scripted answer for " + std::string(WebMethodName(request.method)) +
                                   " " + WithoutQuery(request.url)),
                           0};
    }
    // NEVER is -1, so it is tested before max would clamp it to 0. Sent before any poll, a call
    // with afterPolls 2 is due at poll 0 + 1 + 2 = 3.
    const long due = answer->afterPolls == NEVER ? NEVER : m_polls + 1 + std::max(answer->afterPolls, 0);
    m_requests.push_back(std::move(request));
    m_pending.push_back({id, due, std::move(done), std::move(answer->response)});
    return id;
}

void ScriptedWebTransport::Cancel(WebRequestId id) {
    std::erase_if(m_pending, [id](const Call& p) { return p.id == id; });
    std::erase_if(m_due, [id](const Call& p) { return p.id == id; });
}

void ScriptedWebTransport::Poll() {
    ++m_polls;
    // Due calls leave the list before any completion runs, so a completion may send or cancel.
    std::vector<Call> due;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->duePoll != NEVER && it->duePoll <= m_polls) {
            due.push_back(std::move(*it));
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    std::stable_sort(due.begin(), due.end(),
                     [](const Call& a, const Call& b) { return a.duePoll < b.duePoll; });
    for (Call& call : due) m_due.push_back(std::move(call));
    // Each call is popped before its completion runs, so a Cancel made there can erase others from
    // m_due without touching the running one.
    while (!m_due.empty()) {
        Call call = std::move(m_due.front());
        m_due.pop_front();
        if (call.done) call.done(call.response);
    }
}

}  // namespace skid::testing
