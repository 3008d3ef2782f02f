#include "core/utils/MailLink.h"

#include "platform/web/QueryString.h"

namespace QNCore::Utils {

std::string MailLink::Escape(const std::string& text) {
    // The escaped text holds "+" only where a space was: a "+" of the text itself is "%2b".
    const std::string escaped = skid::QueryString::Escape(text);
    std::string out;
    out.reserve(escaped.size());
    for (char c : escaped) {
        if (c == '+')
            out += "%20";
        else
            out += c;
    }
    return out;
}

std::string MailLink::Compose(const std::string& recipient, const std::string& subject,
                              const std::string& body) {
    return "mailto:" + recipient + "?subject=" + Escape(subject) + "&body=" + Escape(body);
}

}  // namespace QNCore::Utils
