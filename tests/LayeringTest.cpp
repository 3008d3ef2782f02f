// Every #include under src/ and app/ points down the layers or across within one layer:
// platform -> core -> ui -> the framework's services -> the game -> boot and scenes -> app.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::map<std::string, int> LAYER_OF_FOLDER = {
    {"platform", 0}, {"core", 1},      {"ui", 2},          {"server", 3},  {"settings", 3}, {"ads", 3},
    {"market", 3},   {"analytics", 3}, {"services", 3},    {"race", 4},    {"track", 4},    {"cars", 4},
    {"hazards", 4},  {"camera", 4},    {"progression", 4}, {"screens", 4}, {"boot", 5},     {"scenes", 5},
};
constexpr int APP_LAYER = 6;

fs::path SourceDir() {
    return fs::path(SKIDLINE_SOURCE_DIR);
}

std::string FirstComponent(const fs::path& relative) {
    return relative.begin()->string();
}

struct Violation {
    std::string file;
    std::string include;
};

std::vector<Violation> FindUpwardIncludes(const fs::path& root, int fileLayerOverride) {
    static const std::regex INCLUDE(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<Violation> violations;
    if (!fs::exists(root)) return violations;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        auto ext = entry.path().extension();
        if (ext != ".h" && ext != ".cpp" && ext != ".hpp" && ext != ".inl") continue;
        fs::path relative = fs::relative(entry.path(), root);
        int fileLayer = fileLayerOverride;
        if (fileLayer < 0) {
            auto it = LAYER_OF_FOLDER.find(FirstComponent(relative));
            if (it == LAYER_OF_FOLDER.end()) {
                violations.push_back({relative.string(), "(a folder that belongs to no layer)"});
                continue;
            }
            fileLayer = it->second;
        }
        std::ifstream in(entry.path());
        std::string line;
        std::smatch match;
        while (std::getline(in, line)) {
            if (!std::regex_search(line, match, INCLUDE)) continue;
            fs::path included(match[1].str());
            auto it = LAYER_OF_FOLDER.find(FirstComponent(included));
            if (it == LAYER_OF_FOLDER.end()) continue;  // a file beside this one
            if (it->second > fileLayer) violations.push_back({relative.string(), included.string()});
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

TEST(Layering, EveryFolderUnderSrcBelongsToALayer) {
    for (const auto& entry : fs::directory_iterator(SourceDir() / "src")) {
        if (!entry.is_directory()) continue;
        EXPECT_TRUE(LAYER_OF_FOLDER.count(entry.path().filename().string())) << entry.path().filename();
    }
}

}  // namespace
