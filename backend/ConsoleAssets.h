#pragma once

#include <string_view>

namespace QNBackend {

// The console's static files (backend/console/), built into the program.
struct ConsoleAsset {
    std::string_view path;  // "/console.js"; "/" is index.html
    std::string_view contentType;
    std::string_view body;
};

// None for a path the console does not have.
const ConsoleAsset* FindConsoleAsset(std::string_view path);

}  // namespace QNBackend
