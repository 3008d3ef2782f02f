/*
 * Turns the JSON text of an ad script into settings for the simulated ad network, refusing the
 * whole text at the first part it cannot use. ReadAdScript loads a bounded amount of a file and
 * hands it to ParseAdScript, which walks the root object's members and fills in a Script that
 * starts from its defaults. A refusal returns none with the reason in `problem`, and ReadAdScript
 * puts the file's path in front of it. On success `problem` keeps whatever it held before, so
 * callers must test the result and not the text.
 */
#include "AdScript.h"

#include "core/json/JsonSerializer.h"
#include "core/json/JsonValue.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace skidline {

namespace {
constexpr size_t MAX_SCRIPT_BYTES = 64 * 1024;
constexpr double MAX_LATENCY_SECONDS = 60.0;

// Both bounds are allowed, and `out` is written only on success. The finite test is there for NaN,
// which compares false with both bounds and would otherwise pass the range check.
bool ReadNumber(const QNCore::JsonValue& value, double low, double high, double& out) {
    if (!value.IsNumber()) return false;
    const double number = value.AsDouble();
    if (!std::isfinite(number) || number < low || number > high) return false;
    out = number;
    return true;
}

// from_chars stops at the first character that is not a digit, so the end check is what refuses
// "3x". "0" and "-2" parse, then fail the last test, and a number too large for int comes back as
// an error.
std::optional<int> PositiveWhole(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < 1)
        return std::nullopt;
    return value;
}
}  // namespace

std::optional<skid::SimulatedAdSdk::Script> ParseAdScript(std::string_view text, std::string& problem) {
    std::string error;
    const std::optional<QNCore::JsonValue> document = QNCore::JsonSerializer::JsonDecode(text, &error);
    if (!document) {
        problem = "not JSON: " + error;
        return std::nullopt;
    }
    const QNCore::JsonTable* root = document->GetTable();
    if (!root) {
        problem = "the script is not a JSON object";
        return std::nullopt;
    }
    skid::SimulatedAdSdk::Script script;
    for (const auto& [key, value] : *root) {
        double number = 0.0;
        if (key == "fill") {
            if (!ReadNumber(value, 0.0, 1.0, number)) {
                problem = "\"fill\" must be a number from 0 to 1";
                return std::nullopt;
            }
            script.fillRate = static_cast<float>(number);
        } else if (key == "latency") {
            if (!ReadNumber(value, 0.0, MAX_LATENCY_SECONDS, number)) {
                problem = "\"latency\" must be a number of seconds from 0 to 60";
                return std::nullopt;
            }
            script.loadLatency = static_cast<float>(number);
        } else if (key == "consent_fails") {
            if (!value.IsBool()) {
                problem = "\"consent_fails\" must be true or false";
                return std::nullopt;
            }
            script.consentFails = value.AsBool();
        } else if (key == "faults" || key == "caps") {
            const QNCore::JsonTable* table = value.GetTable();
            if (!table) {
                problem = "\"" + key + "\" must be an object";
                return std::nullopt;
            }
            for (const auto& [name, entry] : *table) {
                if (key == "caps") {
                    // From 0 to 1000000, both allowed, so the cast to int below cannot overflow.
                    if (!entry.IsInteger() || entry.AsInt64(-1) < 0 || entry.AsInt64(-1) > 1000000) {
                        problem = "the cap of \"" + name + "\" must be a whole number of shows";
                        return std::nullopt;
                    }
                    script.placementCaps[name] = static_cast<int>(entry.AsInt64());
                    continue;
                }
                const std::optional<int> show = PositiveWhole(name);
                // An entry that is not a string becomes none here and is reported as an unknown
                // fault. The key is checked first, so a bad show number is the one named when both
                // are wrong.
                const std::optional<skid::SimulatedAdSdk::Fault> fault =
                    entry.IsString() ? skid::SimulatedAdSdk::FaultNamed(entry.AsString()) : std::nullopt;
                if (!show) {
                    problem = "fault key \"" + name + "\" is not a show number from 1";
                    return std::nullopt;
                }
                if (!fault) {
                    problem = "show " + name + " names no known fault";
                    return std::nullopt;
                }
                script.faultsByShow[*show] = *fault;
            }
        } else {
            // A misspelt member such as "fil" is refused, where skipping it would quietly run with
            // the default fill.
            problem = "unknown member \"" + key + "\"";
            return std::nullopt;
        }
    }
    return script;
}

std::optional<skid::SimulatedAdSdk::Script> ReadAdScript(const std::filesystem::path& file,
                                                         std::string& problem) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        problem = "cannot read " + file.string();
        return std::nullopt;
    }
    // Room for one byte over the limit tells the two cases apart without reading a huge file
    // whole: 65536 bytes pass, while a longer file fills all 65537 and is refused. gcount then
    // trims the padding left by a shorter file.
    std::string text(MAX_SCRIPT_BYTES + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > MAX_SCRIPT_BYTES) {
        problem = file.string() + " is larger than 64 KiB";
        return std::nullopt;
    }
    std::optional<skid::SimulatedAdSdk::Script> script = ParseAdScript(text, problem);
    if (!script) problem = file.string() + ": " + problem;
    return script;
}

}  // namespace skidline
