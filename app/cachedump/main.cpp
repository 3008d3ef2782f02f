// cachedump FILE: prints the maps of a server cache file ("pelto_cache.dat.gz1", its backup, the
// older ".bz" form or the shipped copy) as the codec's JSON text, read as the game reads it: with
// the game's record types, so an object of a type the game does not know is left out (named on
// standard error).
//
// Exit status: 0 with the text on stdout; 1 with the reason on stderr when the file cannot be read
// or the game would refuse it; 2 for bad usage.
#include "boot/Bootstrap.h"
#include "server/CacheSerializer.h"
#include "server/ServerObjectFactory.h"

#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>
#include <iterator>

int main(int argc, char** argv) {
    CLI::App app{"Prints a server cache file's maps"};
    std::string file;
    app.add_option("FILE", file, "the cache file")->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int status = app.exit(e);
        return status == 0 ? 0 : 2;
    }

    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::cerr << "cachedump: " << file << " cannot be read\n";
        return 1;
    }
    std::string bytes;
    // One byte over the limit is enough to know the file is refused.
    bytes.resize(QNServer::CacheSerializer::MAX_FILE_BYTES + 1);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));

    QNServer::ServerObjectFactory factory;
    QNCore::Bootstrap::RegisterRecordTypes(factory);
    std::string error;
    auto payload = QNServer::CacheSerializer::Unpack(bytes, error);
    std::optional<QNServer::CachePayload> maps;
    if (payload) maps = QNServer::CacheSerializer::DecodePayload(*payload, factory, error);
    std::optional<std::string> text;
    if (maps) text = QNServer::CacheSerializer::EncodePayload(*maps, factory, error);
    if (!text) {
        std::cerr << "cachedump: " << file << " is refused: " << error << "\n";
        return 1;
    }
    std::cout << *text << "\n";
    return 0;
}
