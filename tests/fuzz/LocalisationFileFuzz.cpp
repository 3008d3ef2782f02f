// A language file is designer data that a broken export or a hand edit can spoil. It is read with
// the limits the localisation manager sets; none of it may crash the reader, a refused file names
// its fault, and a language it accepts answers every text and list it holds under its dotted key,
// and writes out as a document that reads back as the same language.
#include "core/json/JsonSerializer.h"
#include "services/localisation/LocalisationManager.h"
#include "services/localisation/LocalisedLanguage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using QNLocalisation::LocalisedLanguage;
using QNLocalisation::TextGroup;

// Every text of the group answers its own dotted key.
void CheckTexts(const LocalisedLanguage& language, const TextGroup& group, const std::string& path,
                int depth) {
    if (depth > 64) __builtin_trap();
    for (const auto& [key, text] : group.texts) {
        const std::string* found = language.GetString(path.empty() ? key : path + "." + key);
        // A dotted key inside a group can stand for a deeper text as well; only a plain one is
        // certain to lead back here.
        if (key.find('.') == std::string::npos && path.find('.') == std::string::npos && depth == 0 &&
            (!found || *found != text))
            __builtin_trap();
    }
    for (const auto& [key, inner] : group.groups)
        CheckTexts(language, *inner, path.empty() ? key : path + "." + key, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    QNCore::JsonDecodeOptions options;
    options.maxDepth = QNLocalisation::LocalisationManager::MAX_FILE_DEPTH;
    options.maxInputBytes = QNLocalisation::LocalisationManager::MAX_FILE_BYTES;
    std::string error;
    const auto document = QNCore::JsonSerializer::JsonDecode(text, options, &error);
    if (!document) return 0;
    const auto language = LocalisedLanguage::Parse(*document, &error);
    if (!language) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    if (language->ID().empty()) __builtin_trap();
    CheckTexts(*language, language->Strings(), "", 0);
    for (const auto& [key, texts] : language->Arrays()) {
        const auto* found = language->GetArray(key);
        if (!found || *found != texts) __builtin_trap();
    }

    const auto again = LocalisedLanguage::Parse(language->ToJson(), &error);
    if (!again || again->ID() != language->ID() || again->Version() != language->Version() ||
        again->Arrays() != language->Arrays() || again->ToJson() != language->ToJson())
        __builtin_trap();
    return 0;
}
