#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/json/JsonValue.h"

namespace QNBackend {

// One answer. The usual form is the envelope: the HTTP body {"response": "<text>"} whose inner text
// is {"status": {"code", "message"}, "resources": {...}, "time": server ms}; the HTTP status is the
// code. A request too broken to read gets the outer form {"status": code, "message": text} instead.
class BackendAnswer {
public:
    static BackendAnswer Inner(int code, std::string message, QNCore::JsonTable resources = {});
    static BackendAnswer Outer(int code, std::string message);
    // A body sent as it stands (faults that break the envelope).
    static BackendAnswer Raw(int httpStatus, std::string body);

    int Code() const { return m_code; }
    bool IsOuter() const { return m_outer; }
    const std::string& Message() const { return m_message; }
    const QNCore::JsonTable& Resources() const { return m_resources; }
    QNCore::JsonTable& Resources() { return m_resources; }

    // Leaves "code" out of the status (a fault).
    void DropCode() { m_dropCode = true; }

    // The HTTP body, stamped with the server time in ms since 1970 UTC.
    std::string Body(int64_t serverTimeMs) const;

    static constexpr int OK = 200;
    static constexpr int CREATED = 201;
    static constexpr int UPDATED = 203;
    static constexpr int BAD_REQUEST = 400;
    static constexpr int UNAUTHORIZED = 401;
    static constexpr int FORBIDDEN = 403;
    static constexpr int NOT_FOUND = 404;
    static constexpr int LOCKED = 423;
    static constexpr int VERSION_ERROR = 426;
    static constexpr int SERVER_ERROR = 500;
    static constexpr int MAINTENANCE = 503;

private:
    int m_code = 0;
    bool m_outer = false;
    bool m_dropCode = false;
    std::string m_message;
    QNCore::JsonTable m_resources;
    std::optional<std::string> m_rawBody;
};

}  // namespace QNBackend
