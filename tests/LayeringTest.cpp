// Every #include under src/ and app/ points down the layers or across within one layer:
// platform -> core -> ui -> the framework's services -> the game -> boot and scenes -> app.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The window (platform/window) is engine layer too, but a target of its own: only the game and the
// render tests link it, so nothing else under src/ may include it.
constexpr const char* WINDOW_FOLDER = "platform/window";
const std::map<std::string, int> LAYER_OF_FOLDER = {
    {"platform", 0}, {WINDOW_FOLDER, 0}, {"core", 1},    {"ui", 2},        {"server", 3},
    {"settings", 3}, {"ads", 3},         {"market", 3},  {"analytics", 3}, {"services", 3},
    {"gameplay", 4}, {"race", 4},        {"track", 4},   {"cars", 4},      {"hazards", 4},
    {"camera", 4},   {"progression", 4}, {"screens", 4}, {"autopilot", 4}, {"boot", 5},
    {"scenes", 5},
};
constexpr int APP_LAYER = 6;

fs::path SourceDir() {
    return fs::path(SKIDLINE_SOURCE_DIR);
}

// The folder of the map that a path lies in: its first component, or its first two where the map
// names those (the window inside the engine layer).
std::string FolderOf(const fs::path& relative) {
    auto part = relative.begin();
    const std::string first = part->string();
    if (++part != relative.end() && LAYER_OF_FOLDER.count(first + "/" + part->string()))
        return first + "/" + part->string();
    return first;
}

// The file named by a line of the form `#include "path"`, or an empty path.
fs::path QuotedInclude(const std::string& line) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') return {};
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) return {};
    size_t open = line.find('"', at + 7);
    if (open == std::string::npos) return {};
    size_t close = line.find('"', open + 1);
    if (close == std::string::npos) return {};
    return fs::path(line.substr(open + 1, close - open - 1));
}

struct Violation {
    std::string file;
    std::string include;
};

std::vector<Violation> FindUpwardIncludes(const fs::path& root, int fileLayerOverride) {
    std::vector<Violation> violations;
    if (!fs::exists(root)) return violations;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        auto ext = entry.path().extension();
        if (ext != ".h" && ext != ".cpp" && ext != ".hpp" && ext != ".inl") continue;
        fs::path relative = fs::relative(entry.path(), root);
        int fileLayer = fileLayerOverride;
        const bool mayUseWindow = fileLayerOverride >= 0 || FolderOf(relative) == WINDOW_FOLDER;
        if (fileLayer < 0) {
            auto it = LAYER_OF_FOLDER.find(FolderOf(relative));
            if (it == LAYER_OF_FOLDER.end()) {
                violations.push_back({relative.string(), "(a folder that belongs to no layer)"});
                continue;
            }
            fileLayer = it->second;
        }
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            auto included = QuotedInclude(line);
            if (included.empty()) continue;
            auto it = LAYER_OF_FOLDER.find(FolderOf(included));
            if (it == LAYER_OF_FOLDER.end()) continue;  // a file beside this one
            if (it->second > fileLayer || (it->first == WINDOW_FOLDER && !mayUseWindow))
                violations.push_back({relative.string(), included.string()});
        }
    }
    return violations;
}

TEST(Layering, NoIncludePointsUpALayer) {
    auto violations = FindUpwardIncludes(SourceDir() / "src", -1);
    auto appViolations = FindUpwardIncludes(SourceDir() / "app", APP_LAYER);
    violations.insert(violations.end(), appViolations.begin(), appViolations.end());
    for (const auto& v : violations) ADD_FAILURE() << v.file << " includes " << v.include;
}

TEST(Layering, TheCheckCatchesAnUpwardInclude) {
    skid::testing::TempDir dir;
    fs::create_directories(dir.Path() / "platform" / "engine");
    fs::create_directories(dir.Path() / "race");
    std::ofstream(dir.Path() / "platform" / "engine" / "Engine.cpp")
        << "#include \"platform/engine/Engine.h\"\n  #  include \"race/GameController.h\"\n#include "
           "<vector>\n";
    std::ofstream(dir.Path() / "race" / "GameController.cpp") << "#include \"core/utils/TimeUtils.h\"\n";
    auto violations = FindUpwardIncludes(dir.Path(), -1);
    ASSERT_EQ(violations.size(), 1u);
    EXPECT_EQ(violations[0].include, "race/GameController.h");
}

TEST(Layering, OnlyTheWindowAndTheAppIncludeTheWindow) {
    skid::testing::TempDir dir;
    fs::create_directories(dir.Path() / "platform" / "window");
    fs::create_directories(dir.Path() / "platform" / "render");
    fs::create_directories(dir.Path() / "race");
    std::ofstream(dir.Path() / "platform" / "window" / "Window.cpp")
        << "#include \"platform/window/Window.h\"\n#include \"platform/render/Camera.h\"\n";
    std::ofstream(dir.Path() / "platform" / "render" / "Camera.cpp")
        << "#include \"platform/window/Window.h\"\n";
    std::ofstream(dir.Path() / "race" / "Car.cpp") << "#include \"platform/window/WindowPointer.h\"\n";
    auto violations = FindUpwardIncludes(dir.Path(), -1);
    ASSERT_EQ(violations.size(), 2u);
    EXPECT_EQ(violations[0].include.substr(0, 16), "platform/window/");
    EXPECT_EQ(violations[1].include.substr(0, 16), "platform/window/");
    EXPECT_TRUE(FindUpwardIncludes(dir.Path() / "platform" / "window", APP_LAYER).empty());
}

TEST(Layering, EveryFolderUnderSrcBelongsToALayer) {
    for (const auto& entry : fs::directory_iterator(SourceDir() / "src")) {
        if (!entry.is_directory()) continue;
        EXPECT_TRUE(LAYER_OF_FOLDER.count(entry.path().filename().string())) << entry.path().filename();
    }
}

}  // namespace
