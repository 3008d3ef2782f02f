/*
 * Builds a back-end answer in one of three forms and turns it into HTTP body text. The factories
 * fix the form; Body looks for a raw body first, then the outer flag, and otherwise writes the
 * envelope.
 */
#include "backend/BackendAnswer.h"

#include "core/json/JsonSerializer.h"

namespace QNBackend {

using QNCore::JsonTable;
using QNCore::JsonValue;

BackendAnswer BackendAnswer::Inner(int code, std::string message, JsonTable resources) {
    BackendAnswer answer;
    answer.m_code = code;
    answer.m_message = std::move(message);
    answer.m_resources = std::move(resources);
    return answer;
}

BackendAnswer BackendAnswer::Outer(int code, std::string message) {
    BackendAnswer answer = Inner(code, std::move(message));
    answer.m_outer = true;
    return answer;
}

BackendAnswer BackendAnswer::Raw(int httpStatus, std::string body) {
    BackendAnswer answer;
    answer.m_code = httpStatus;
    answer.m_rawBody = std::move(body);
    return answer;
}

std::string BackendAnswer::Body(int64_t serverTimeMs) const {
    // Tests whether a body was set, not whether it has text, so an empty raw body still goes out
    // empty.
    if (m_rawBody) return *m_rawBody;
    if (m_outer)
        return QNCore::JsonSerializer::JsonEncode(JsonTable{{"status", m_code}, {"message", m_message}})
            .value_or("{}");
    JsonTable status;
    // Only the body loses the code; Code() still returns it for the HTTP status.
    if (!m_dropCode) status.Set("code", m_code);
    status.Set("message", m_message);
    const JsonTable inner{{"status", std::move(status)}, {"resources", m_resources}, {"time", serverTimeMs}};
    // Every value here was read by the JSON reader or built in code, so it always encodes.
    const std::string innerText = QNCore::JsonSerializer::JsonEncode(inner).value_or("{}");
    // The inner JSON goes in as a string and is escaped here, so a client parses twice: this
    // object, then the text under "response".
    return QNCore::JsonSerializer::JsonEncode(JsonTable{{"response", innerText}}).value_or("{}");
}

}  // namespace QNBackend
