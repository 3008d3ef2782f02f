// cachebake: writes the server cache the game ships (assets/cache/pelto_cache_serialized.bytes) from
// the back-end's seed file: the settings document and catalogue of one environment. The same input
// always gives the same bytes, so a test checks the committed file against a fresh bake.
//
//   cachebake [--seed backend/seed.json] [--environment live] [--out
//   assets/cache/pelto_cache_serialized.bytes]
#include "boot/Bootstrap.h"
#include "cachebake/CacheBake.h"
#include "platform/storage/Files.h"
#include "server/ServerObjectFactory.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>

int main(int argc, char** argv) {
    CLI::App app{"Writes the shipped server cache from the back-end's seed file"};
    std::string seed = std::string(SKIDLINE_SOURCE_DIR) + "/backend/seed.json";
    std::string environment = skid::tools::CacheBake::DEFAULT_ENVIRONMENT;
    std::string out = std::string(SKIDLINE_SOURCE_DIR) + "/assets/" + skid::tools::CacheBake::OUTPUT_ASSET;
    app.add_option("--seed", seed, "the back-end's seed file");
    app.add_option("--environment", environment, "the environment whose documents are baked");
    app.add_option("--out", out, "where the cache file goes");
    CLI11_PARSE(app, argc, argv);

    QNServer::ServerObjectFactory factory;
    QNCore::Bootstrap::RegisterRecordTypes(factory);
    std::string error;
    const auto bytes = skid::tools::CacheBake::Bake(seed, environment, factory, error);
    if (!bytes) {
        std::cerr << "cachebake: " << error << "\n";
        return 1;
    }
    const std::filesystem::path target(out);
    std::error_code made;
    std::filesystem::create_directories(target.parent_path(), made);
    skid::Files files({}, target.parent_path());
    if (!files.WriteData(target.filename().string(), *bytes)) {
        std::cerr << "cachebake: cannot write " << out << "\n";
        return 1;
    }
    std::cout << "wrote " << out << " (" << bytes->size() << " bytes)\n";
    return 0;
}
