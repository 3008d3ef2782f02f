// jsoncheck FILE: reads FILE with the service's JSON reader and prints the writer's text of it (the
// exact text that request keys and signatures are computed over), so a settings document, a server
// answer or a save entry can be checked from a shell.
//
// Exit status: 0 when FILE is one JSON value, its canonical text then on stdout; 1 when the reader
// rejects it or it is larger than the reader accepts, the reason on stderr; 2 for bad usage or a file
// that cannot be read.
#include "core/json/JsonSerializer.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr int EXIT_ACCEPTED = 0;
constexpr int EXIT_REJECTED = 1;
constexpr int EXIT_UNUSABLE = 2;

// bytes: the reader's own limit; checked while reading, so a huge file never fills memory.
constexpr size_t MAX_INPUT_BYTES = QNCore::JsonDecodeOptions{}.maxInputBytes;
constexpr size_t READ_CHUNK_BYTES = 64 * 1024;

enum class ReadOutcome { READ, TOO_LARGE, UNREADABLE };

ReadOutcome ReadInput(const fs::path& path, std::string& text, std::string& problem) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status)) {
        problem = error ? error.message() : "no such file";
        return ReadOutcome::UNREADABLE;
    }
    if (fs::is_directory(status)) {
        problem = "it is a directory";
        return ReadOutcome::UNREADABLE;
    }
    // A regular file's size is known up front; pipes and devices are caught by the loop below.
    if (fs::is_regular_file(status)) {
        const auto size = fs::file_size(path, error);
        if (!error && size > MAX_INPUT_BYTES) return ReadOutcome::TOO_LARGE;
    }

    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problem = std::strerror(errno);
        return ReadOutcome::UNREADABLE;
    }
    std::string chunk(READ_CHUNK_BYTES, '\0');
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        text.append(chunk, 0, static_cast<size_t>(in.gcount()));
        if (text.size() > MAX_INPUT_BYTES) return ReadOutcome::TOO_LARGE;
    }
    if (in.bad()) {
        problem = "read error";
        return ReadOutcome::UNREADABLE;
    }
    return ReadOutcome::READ;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: jsoncheck FILE\n"
                     "  reads the JSON document in FILE and prints its canonical text\n";
        return EXIT_UNUSABLE;
    }
    const std::string name = argv[1];

    std::string text;
    std::string problem;
    switch (ReadInput(name, text, problem)) {
        case ReadOutcome::READ:
            break;
        case ReadOutcome::TOO_LARGE:
            std::cerr << "jsoncheck: " << name << ": larger than the reader's limit of " << MAX_INPUT_BYTES
                      << " bytes\n";
            return EXIT_REJECTED;
        case ReadOutcome::UNREADABLE:
            std::cerr << "jsoncheck: cannot read " << name << ": " << problem << "\n";
            return EXIT_UNUSABLE;
    }

    std::string error;
    const auto value = QNCore::JsonSerializer::JsonDecode(text, &error);
    if (!value) {
        std::cerr << "jsoncheck: " << name << ": not JSON: " << error << "\n";
        return EXIT_REJECTED;
    }
    const auto canonical = QNCore::JsonSerializer::JsonEncode(*value);
    if (!canonical) {
        // The writer refuses only what the reader never yields; say so rather than print nothing.
        std::cerr << "jsoncheck: " << name << ": read, but the writer cannot write it back\n";
        return EXIT_REJECTED;
    }
    std::cout << *canonical << '\n';
    if (!std::cout.flush()) {
        std::cerr << "jsoncheck: cannot write to stdout\n";
        return EXIT_UNUSABLE;
    }
    return EXIT_ACCEPTED;
}
