// The console's settings check against the game's own reader of the settings document: every value
// the reader would not take as it stands (rejected, clamped, or a shape read as empty) is refused by
// the check with that value's path, for every scalar of the shipped document; and every key of the
// shipped document is one the reader maps.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "backend/SettingsDocumentCheck.h"
#include "core/json/JsonSerializer.h"
#include "platform/log/Log.h"
#include "settings/GameSettings.h"

namespace {

using QNCore::JsonValue;

JsonValue ShippedDocument() {
    std::ifstream in(std::string(SKIDLINE_ASSETS_DIR) + "/settings/game_settings.json");
    std::stringstream text;
    text << in.rdbuf();
    return QNCore::JsonSerializer::JsonDecode(text.str()).value_or(JsonValue());
}

// Each scalar of the document with its path, and a way to replace it.
void ForEachScalar(JsonValue& value, const std::string& path,
                   const std::function<void(const std::string&, JsonValue&)>& visit) {
    if (value.IsTable()) {
        for (size_t i = 0; i < value.GetTable()->Size(); ++i) {
            const std::string& key = value.GetTable()->KeyAt(i);
            if (path.empty() && QNBackend::SettingsDocumentCheck::IsEnvelopeKey(key)) continue;
            ForEachScalar(value.GetTable()->ValueAt(i), path.empty() ? key : path + "." + key, visit);
        }
    } else if (value.IsList()) {
        for (size_t i = 0; i < value.Size(); ++i)
            ForEachScalar((*value.GetList())[i], path + "[" + std::to_string(i) + "]", visit);
    } else {
        visit(path, value);
    }
}

// Whether the game's reader reports the document's values as not taken as they stand.
bool ReaderObjects(const JsonValue& document) {
    skid::LogCapture log;
    QNSettings::GameSettings settings;
    settings.ReadFields(*document.GetTable());
    return log.Contains("not taken") || log.Contains("clamped") || log.Contains("read as empty");
}

TEST(SettingsDocumentCheckReader, EveryValueTheGamesReaderWouldNotTakeIsRefusedWithItsPath) {
    JsonValue shipped = ShippedDocument();
    ASSERT_TRUE(shipped.IsTable());
    const QNBackend::SettingsDocumentCheck check(shipped);
    ASSERT_FALSE(ReaderObjects(shipped));
    ASSERT_FALSE(check.Check(shipped));
    const char* candidates[] = {R"("text")", "true", "2.5", "3000000000", "1e39", "{}", "[1]"};
    int objected = 0;
    ForEachScalar(shipped, "", [&](const std::string& path, JsonValue& leaf) {
        const JsonValue original = leaf;
        for (const char* candidate : candidates) {
            leaf = *QNCore::JsonSerializer::JsonDecode(candidate);
            if (ReaderObjects(shipped)) {
                ++objected;
                const auto fault = check.Check(shipped);
                ASSERT_TRUE(fault) << path << " = " << candidate << " is published though the reader objects";
                EXPECT_EQ(fault->path, path) << candidate;
            }
        }
        leaf = original;
    });
    EXPECT_GT(objected, 100);  // the table really exercised the reader
}

TEST(SettingsDocumentCheckReader, EveryShippedKeyIsOneTheReaderMaps) {
    const JsonValue shipped = ShippedDocument();
    QNSettings::GameSettings settings;
    settings.ReadFields(*shipped.GetTable());
    const JsonValue written(settings.GenerateHashTable(false));
    std::function<void(const JsonValue&, const JsonValue&, const std::string&)> covered =
        [&](const JsonValue& reference, const JsonValue& mapped, const std::string& path) {
            if (!reference.IsTable()) return;
            for (size_t i = 0; i < reference.GetTable()->Size(); ++i) {
                const std::string& key = reference.GetTable()->KeyAt(i);
                const JsonValue* found = mapped.Find(key);
                ASSERT_TRUE(found) << path + key
                                   << " is in the shipped document but the reader has no such key";
                covered(reference.GetTable()->ValueAt(i), *found, path + key + ".");
            }
        };
    covered(shipped, written, "");
}

}  // namespace
