// A save bucket's entry comes back from the preference store, where a damaged disk, an old build or
// a hand-edited file can leave anything. The decoder must never crash on it, must say why it refuses
// one, and a table it accepts must save and load again as the same table.
#include "RoundTripCheck.h"

#include "core/json/JsonSerializer.h"
#include "core/savedata/BucketBase.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using QNCore::JsonValue;
    using QNCore::SaveData::BucketBase;

    const std::string_view entry(reinterpret_cast<const char*>(data), size);
    std::string problem;
    const auto table = BucketBase::Decode(entry, &problem);
    if (!table) {
        if (problem.empty()) __builtin_trap();
        return 0;
    }

    const auto saved = BucketBase::Encode(*table);
    if (!saved) {
        // Refusing is right only for a table too large to load again (escapes can grow the text).
        const auto text = QNCore::JsonSerializer::JsonEncode(JsonValue(*table));
        if (!text || text->size() <= BucketBase::MAX_TABLE_BYTES) __builtin_trap();
        return 0;
    }
    const auto loaded = BucketBase::Decode(*saved, &problem);
    if (!loaded || !skid::fuzz::ReadsBackAsWritten(JsonValue(*table), JsonValue(*loaded))) __builtin_trap();
    return 0;
}
