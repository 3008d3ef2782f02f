#pragma once

#include <string>

namespace QNCore::Utils {

// The feedback e-mail as a mailto link the device opens. Subject and body are escaped in the
// query-string form, with every "+" of the escaped text as "%20": mail programs read "+" as a plus.
class MailLink {
public:
    static std::string Escape(const std::string& text);
    // "mailto:" + recipient + "?subject=" + escaped subject + "&body=" + escaped body.
    static std::string Compose(const std::string& recipient, const std::string& subject,
                               const std::string& body);
};

}  // namespace QNCore::Utils
