// The preference store opens whatever file is in the data directory: one a damaged disk cut short,
// one an old build or another program wrote, one a player edited with a database tool. The first
// byte of the input chooses what the file is:
//   0: the rest, as the file's bytes;
//   1: a database with the store's own table, holding the rows the rest describes;
//   2: the same rows in a table of the same name without any of its constraints.
// A row is three values, each a kind byte (NULL, integer, real, text, blob) and its bytes. Opening
// may never crash; the store is usable after it (a flush saves, and a new store reads it back);
// every row the store could have written itself is loaded as it stands.
#include "platform/storage/PreferenceStore.h"

#include <sqlite3.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path& Scratch() {
    static const fs::path dir = [] {
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path made = base / ("skidline-preferences-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(made);
        fs::permissions(made, fs::perms::owner_all);
        return made;
    }();
    return dir;
}

// Reads the input a piece at a time; past its end every piece is empty.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}
    bool Done() const { return m_bytes.empty(); }
    uint8_t Byte() {
        if (m_bytes.empty()) return 0;
        const auto byte = static_cast<uint8_t>(m_bytes.front());
        m_bytes.remove_prefix(1);
        return byte;
    }
    std::string_view Take(size_t count) {
        const std::string_view piece = m_bytes.substr(0, count);
        m_bytes.remove_prefix(piece.size());
        return piece;
    }

private:
    std::string_view m_bytes;
};

using Cell = std::variant<std::monostate, int64_t, double, std::string, std::vector<uint8_t>>;

// A kind byte (0 NULL, 1 a small integer in one byte, 2 an integer in eight, 3 a real, 4 a text,
// 5 a blob; a text or a blob has a length byte) and its bytes.
Cell ReadCell(Reader& in) {
    switch (in.Byte() % 6) {
        case 0:
            return std::monostate{};
        case 1:
            return int64_t{static_cast<int8_t>(in.Byte())};
        case 2: {
            int64_t number = 0;
            const std::string_view bytes = in.Take(sizeof(number));
            std::memcpy(&number, bytes.data(), bytes.size());
            return number;
        }
        case 3: {
            double number = 0.0;
            const std::string_view bytes = in.Take(sizeof(number));
            std::memcpy(&number, bytes.data(), bytes.size());
            return number;
        }
        case 4:
            return std::string(in.Take(in.Byte()));
        default: {
            const std::string_view bytes = in.Take(in.Byte());
            return std::vector<uint8_t>(bytes.begin(), bytes.end());
        }
    }
}

void Bind(sqlite3_stmt* statement, int column, const Cell& cell) {
    if (const auto* number = std::get_if<int64_t>(&cell)) {
        sqlite3_bind_int64(statement, column, *number);
    } else if (const auto* real = std::get_if<double>(&cell)) {
        sqlite3_bind_double(statement, column, *real);
    } else if (const auto* text = std::get_if<std::string>(&cell)) {
        sqlite3_bind_text(statement, column, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
    } else if (const auto* blob = std::get_if<std::vector<uint8_t>>(&cell)) {
        sqlite3_bind_blob(statement, column, blob->data(), static_cast<int>(blob->size()), SQLITE_TRANSIENT);
    } else {
        sqlite3_bind_null(statement, column);
    }
}

struct Row {
    Cell key, type, value;
};

// The value the store must load for a row it could have written itself, or none.
std::optional<std::variant<std::string, int32_t, float>> Expected(const Row& row) {
    const auto* key = std::get_if<std::string>(&row.key);
    const auto* type = std::get_if<int64_t>(&row.type);
    if (!key || !type) return std::nullopt;
    if (*type == 0) {
        if (const auto* text = std::get_if<std::string>(&row.value)) return *text;
    } else if (*type == 1) {
        if (const auto* number = std::get_if<int64_t>(&row.value);
            number && *number >= INT32_MIN && *number <= INT32_MAX)
            return static_cast<int32_t>(*number);
    } else if (*type == 2) {
        // A real SQLite keeps as a real: NaN would be NULL, which the constraints may refuse.
        if (const auto* real = std::get_if<double>(&row.value);
            real && std::isfinite(*real) && std::fabs(*real) <= 3.4e38 && *real == static_cast<float>(*real))
            return static_cast<float>(*real);
    }
    return std::nullopt;
}

// Writes the rows; the ones the table refused (a constraint) are left out of the list.
bool WriteDatabase(const fs::path& file, bool ownTable, std::vector<Row>& rows) {
    sqlite3* database = nullptr;
    if (sqlite3_open(file.c_str(), &database) != SQLITE_OK) {
        sqlite3_close(database);
        return false;
    }
    const char* create = ownTable
                             ? "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
                               "value NOT NULL)"
                             : "CREATE TABLE entries (key, type, value)";
    bool made = sqlite3_exec(database, create, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    made = made && sqlite3_prepare_v2(database, "INSERT INTO entries VALUES (?1, ?2, ?3)", -1, &insert,
                                      nullptr) == SQLITE_OK;
    std::vector<Row> kept;
    for (const Row& row : rows) {
        if (!made) break;
        Bind(insert, 1, row.key);
        Bind(insert, 2, row.type);
        Bind(insert, 3, row.value);
        if (sqlite3_step(insert) == SQLITE_DONE) kept.push_back(row);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(database);
    rows = std::move(kept);
    return made;
}

// The file, its logs and the copies of earlier runs set aside.
void ClearScratch() {
    for (const auto& entry : fs::directory_iterator(Scratch())) fs::remove(entry.path());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const fs::path file = Scratch() / "preferences.db";
    ClearScratch();
    Reader in(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    std::vector<Row> rows;
    const int form = data[0] % 3;
    if (form == 0) {
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(data) + 1, static_cast<std::streamsize>(size - 1));
    } else {
        while (!in.Done() && rows.size() < 64) {
            Row row;
            row.key = ReadCell(in);
            row.type = ReadCell(in);
            row.value = ReadCell(in);
            rows.push_back(std::move(row));
        }
        if (!WriteDatabase(file, form == 1, rows)) __builtin_trap();
    }

    {
        skid::PreferenceStore store(file);
        if (!store.IsOpen()) __builtin_trap();
        // Every row the store could have written is there, unless the key comes more than once.
        std::map<std::string, int> seen;
        for (const Row& row : rows)
            if (const auto* key = std::get_if<std::string>(&row.key)) ++seen[*key];
        for (const Row& row : rows) {
            const auto expected = Expected(row);
            if (!expected) continue;
            const std::string& key = std::get<std::string>(row.key);
            if (seen[key] != 1) continue;
            if (const auto* text = std::get_if<std::string>(&*expected)) {
                if (store.GetString(key, "\x01missing") != *text) __builtin_trap();
            } else if (const auto* number = std::get_if<int32_t>(&*expected)) {
                if (store.GetInt(key, *number ^ 1) != *number) __builtin_trap();
            } else {
                const float real = std::get<float>(*expected);
                if (!(store.GetFloat(key, -real - 1.0f) == real)) __builtin_trap();
            }
        }
        store.SetString("fuzz.saved", "kept");
        store.SetInt("fuzz.count", 7);
        if (!store.Flush()) __builtin_trap();
    }
    skid::PreferenceStore reopened(file);
    if (reopened.GetString("fuzz.saved") != "kept" || reopened.GetInt("fuzz.count") != 7) __builtin_trap();
    return 0;
}
