/*
 * Turns the words of an operator command into one HTTP request, sends it with the token from a
 * file and prints the body that comes back. CallFor settles the method, path and body first, so
 * bad usage ends before the token is read or a connection is made. The exit status then tells bad
 * usage, a refusal and a success apart for scripts.
 */
#include "backend/OperatorCommand.h"

#include <httplib.h>

#include <cctype>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <vector>

#include "core/json/JsonSerializer.h"

namespace QNBackend {

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_REFUSED = 1;
constexpr int EXIT_USAGE = 2;

constexpr const char* USAGE =
    "usage: skidline-backend op --operator HOST:PORT --token-file FILE COMMAND\n"
    "commands:\n"
    "  faults                         print the fault rules\n"
    "  set-faults FILE                replace the fault script\n"
    "  maintenance ENV on|off\n"
    "  minimum-version ENV VERSION    (\"\" for none)\n"
    "  players ENV [LIMIT]\n"
    "  events ENV PLAYER [LIMIT]\n"
    "  player ENV PLAYER              its lock, country, A/B groups, ids, last counted index,\n"
    "                                 balances and consents\n"
    "  lock ENV PLAYER | unlock ENV PLAYER\n"
    "  revoke-consent ENV PLAYER CONSENT\n"
    "  log [LINES]\n";

// Names put into a path as they stand: anything else is refused rather than escaped.
bool IsPlainName(const std::string& text) {
    // The cast matters: std::isalnum is undefined for negative values, which a plain char may hold
    // for bytes above 127.
    if (text.empty() || text.size() > 128) return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
    return true;
}

// Takes the bytes as they are, with no trimming of a final newline. False means the file could not
// be opened, and text is then left alone.
bool ReadFile(const std::string& file, std::string& text) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

struct Call {
    std::string method;
    std::string path;
    std::string body;
};

// The call a command makes, or none for bad usage.
std::optional<Call> CallFor(const std::vector<std::string>& words) {
    if (words.empty()) return std::nullopt;
    const std::string& command = words[0];
    auto text = [](const QNCore::JsonTable& body) {
        return QNCore::JsonSerializer::JsonEncode(body).value_or("{}");
    };
    // Checks the words from the given index to the end. With no words there the answer is true,
    // which is how "log" and "players ENV" may leave out their number.
    auto plain = [&](size_t from) {
        for (size_t i = from; i < words.size(); ++i)
            if (!IsPlainName(words[i])) return false;
        return true;
    };
    if (command == "faults" && words.size() == 1) return Call{"GET", "/faults", ""};
    // The script is sent unchecked, since the server's own parser judges it and answers with the
    // reason. An unreadable file counts as bad usage.
    if (command == "set-faults" && words.size() == 2) {
        std::string script;
        if (!ReadFile(words[1], script)) return std::nullopt;
        return Call{"PUT", "/faults", script};
    }
    // The number is checked as a name, not as a number. The server's CountParam falls back to its
    // default for a word such as "many".
    if (command == "log" && words.size() <= 2 && plain(1))
        return Call{"GET", "/log" + (words.size() == 2 ? "?lines=" + words[1] : std::string()), ""};
    // The commands above take no environment. Those below all do, so it is checked once here
    // before it goes into their paths.
    if (words.size() < 2 || !IsPlainName(words[1])) return std::nullopt;
    const std::string environment = "/environments/" + words[1];
    if (command == "maintenance" && words.size() == 3 && (words[2] == "on" || words[2] == "off"))
        return Call{"PUT", environment + "/maintenance", text({{"on", words[2] == "on"}})};
    // The version travels in the JSON body and not in the path, so it skips the name check, and
    // the empty text that clears the minimum can pass.
    if (command == "minimum-version" && words.size() == 3)
        return Call{"PUT", environment + "/minimum-version", text({{"version", words[2]}})};
    if (command == "players" && words.size() <= 3 && plain(2))
        return Call{
            "GET", environment + "/players" + (words.size() == 3 ? "?limit=" + words[2] : std::string()), ""};
    if (command == "events" && words.size() <= 4 && plain(2))
        return Call{"GET",
                    environment + "/players/" + words[2] + "/analytics_events" +
                        (words.size() == 4 ? "?limit=" + words[3] : std::string()),
                    ""};
    if (command == "player" && words.size() == 3 && plain(2))
        return Call{"GET", environment + "/players/" + words[2], ""};
    // Both commands use the same path; only the flag differs, true for "lock" and false for
    // "unlock".
    if ((command == "lock" || command == "unlock") && words.size() == 3 && plain(2))
        return Call{"PUT", environment + "/players/" + words[2] + "/lock",
                    text({{"locked", command == "lock"}})};
    if (command == "revoke-consent" && words.size() == 4 && plain(2))
        return Call{"PUT", environment + "/players/" + words[2] + "/consents/" + words[3] + "/revoke", ""};
    return std::nullopt;
}

}  // namespace

int RunOperatorCommand(int argc, char** argv) {
    std::string address;
    std::string tokenFile;
    std::vector<std::string> words;
    for (int i = 0; i < argc; ++i) {
        const std::string word = argv[i];
        // Options may stand anywhere among the words. One without a value after it is kept as an
        // ordinary word, which then makes the command fail as bad usage.
        if (word == "--operator" && i + 1 < argc)
            address = argv[++i];
        else if (word == "--token-file" && i + 1 < argc)
            tokenFile = argv[++i];
        else
            words.push_back(word);
    }
    // The last colon splits host from port: "localhost:9000" gives "localhost" and 9000.
    const size_t colon = address.rfind(':');
    auto call = CallFor(words);
    if (colon == std::string::npos || tokenFile.empty() || !call) {
        std::cerr << USAGE;
        return EXIT_USAGE;
    }
    std::string token;
    if (!ReadFile(tokenFile, token)) {
        std::cerr << "skidline-backend op: cannot read " << tokenFile << "\n";
        return EXIT_USAGE;
    }
    int port = 0;
    // std::stoi throws for a port that is empty, not a number or too large for an int; all of
    // these end as bad usage.
    try {
        port = std::stoi(address.substr(colon + 1));
    } catch (...) {
        std::cerr << USAGE;
        return EXIT_USAGE;
    }
    httplib::Client client(address.substr(0, colon), port);
    client.set_read_timeout(10, 0);
    // The token goes out exactly as read. WriteToken on the server side writes no newline, and one
    // added by hand would become part of the header value.
    const httplib::Headers headers{{"Authorization", "Bearer " + token}};
    auto result = call->method == "GET"
                      ? client.Get(call->path.c_str(), headers)
                      : client.Put(call->path.c_str(), headers, call->body, "application/json");
    // An empty result means that no HTTP answer arrived at all. A refusal by the server does have
    // a result, and its body is printed below before the status decides the exit code.
    if (!result) {
        std::cerr << "skidline-backend op: no answer from " << address << "\n";
        return EXIT_REFUSED;
    }
    std::cout << result->body << "\n";
    return result->status == 200 ? EXIT_OK : EXIT_REFUSED;
}

}  // namespace QNBackend
