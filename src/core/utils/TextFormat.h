#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace QNCore::Utils {

// A composite format string with its values: "{0} of {1}" with {"3", "5"} gives "3 of 5". "{{" and
// "}}" stand for braces. A placeholder with no value, or one that is not a number, is kept as it
// stands, so a translator's slip never loses the rest of the text.
inline std::string FormatComposite(std::string_view format, const std::vector<std::string>& values) {
    std::string out;
    out.reserve(format.size());
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if ((c == '{' || c == '}') && i + 1 < format.size() && format[i + 1] == c) {
            out += c;
            ++i;
            continue;
        }
        if (c == '{') {
            size_t close = format.find('}', i);
            if (close != std::string_view::npos && close > i + 1 && close - i <= 4) {
                std::string_view digits = format.substr(i + 1, close - i - 1);
                bool numeric = digits.find_first_not_of("0123456789") == std::string_view::npos;
                if (numeric) {
                    size_t index = std::stoul(std::string(digits));
                    if (index < values.size()) {
                        out += values[index];
                        i = close;
                        continue;
                    }
                }
            }
        }
        out += c;
    }
    return out;
}

}  // namespace QNCore::Utils
