#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json/JsonValue.h"

namespace QNBackend {

// Why a settings document may not be published: the first fault, with its path
// ("gameplaySettings.levelFinishedSettings.winRequirement", "themeSettings.themes[2].name").
struct SettingsFault {
    std::string path;
    std::string message;
};

// One difference between two documents: the path and the value before and after (null where the
// key is absent on that side).
struct SettingsChange {
    std::string path;
    QNCore::JsonValue before;
    QNCore::JsonValue after;
    bool added = false;
    bool removed = false;
};

// What an operator may publish as an environment's settings document, checked against the
// document the game ships (its sections, keys and value kinds are the game reader's records):
//  - an object of this game ("gameID" as in the reference), every section and key known;
//  - a record (object) where the reference has one, a list where it has one (elements as its first
//    element), and scalars the reader takes without change: a whole number within the 32-bit range
//    for a whole-number key (the reader would round a fraction and clamp beyond the range), any
//    finite number for a fractional one, text for text, true or false for a switch.
// Keys may be left out (the reader keeps its defaults then). The envelope ("object_id",
// "object_type", "created_on", "updated_on", "deleted_on") belongs to the server and is ignored.
class SettingsDocumentCheck {
public:
    explicit SettingsDocumentCheck(QNCore::JsonValue reference);

    std::optional<SettingsFault> Check(const QNCore::JsonValue& document) const;

    // Key by key (lists element by element), the envelope left out.
    static std::vector<SettingsChange> Diff(const QNCore::JsonValue& before, const QNCore::JsonValue& after);
    static bool IsEnvelopeKey(const std::string& key);

private:
    QNCore::JsonValue m_reference;
};

}  // namespace QNBackend
