// skidline-backend: the game's back-end server.
//
//   skidline-backend --listen 127.0.0.1:0 --seed backend/seed.json (--data backend.sqlite | --postgres
//   CONNINFO)
//                    [--tls-cert FILE --tls-key FILE] [--faults FILE] [--log FILE]
//                    [--operator-listen 127.0.0.1:0 [--operator-token FILE]]
//                    [--console 127.0.0.1:0 [--console-dir DIR]]
//   skidline-backend op --operator HOST:PORT --token-file FILE COMMAND ...
//
// Prints "listening HOST:PORT" on stdout once it accepts connections (then "operator HOST:PORT"
// when the operator endpoint is on, "console http://HOST:PORT/" when the console is) and serves until SIGINT
// or SIGTERM. Exit status 2 for bad usage, a bad seed or fault script, or plain http off loopback; 1 when the
// database cannot be opened or the address cannot be bound.
#include <CLI/CLI.hpp>

#include <malloc.h>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <optional>
#include <thread>

#include "backend/BackendHttpServer.h"
#include "backend/BackendService.h"
#include "backend/ConsoleAudit.h"
#include "backend/ConsoleServer.h"
#include "backend/FaultScript.h"
#include "backend/OperatorCommand.h"
#include "backend/OperatorEndpoint.h"
#include "backend/PostgresBackendStore.h"
#include "backend/RequestLog.h"
#include "backend/RequestStats.h"
#include "backend/SqliteBackendStore.h"
#include "core/utils/TimeUtils.h"
#include "platform/storage/OpenFileLimit.h"

namespace {

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// "host:port" or "[v6 host]:port".
bool SplitAddress(const std::string& address, std::string& host, int& port) {
    // The last colon splits, since an IPv6 host has colons of its own: "[::1]:80" gives "[::1]"
    // and "80". An address that ends in its colon has no port and is refused.
    const size_t colon = address.rfind(':');
    if (colon == std::string::npos || colon + 1 >= address.size()) return false;
    host = address.substr(0, colon);
    // The host is kept without brackets; HostText puts them back for printing. "[]:80" leaves an
    // empty host, which the check below refuses.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    try {
        size_t used = 0;
        // stoi throws when there is no number or it does not fit an int, and the catch turns that
        // into false. It also stops quietly at the first other character, so for "80x" used is 2
        // of 3 and the address is refused.
        port = std::stoi(address.substr(colon + 1), &used);
        // Port 0 passes and asks for any free port. host and port may already be overwritten when
        // the answer is false, so a caller must not go on with them.
        return used == address.size() - colon - 1 && port >= 0 && port <= 65535 && !host.empty();
    } catch (...) {
        return false;
    }
}

std::string HostText(const std::string& host) {
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

}  // namespace

// Checks the options first, then loads the seed and faults, opens the store and log, and binds
// every endpoint, before any serving thread starts. Each failure on that way returns its status
// directly. After that the main thread only prints the addresses, waits for a signal, and stops
// and joins the threads.
int main(int argc, char** argv) {
    // Taken before the option parser, which would demand --seed. The command gets what follows
    // "op": of four arguments, the last two.
    if (argc >= 2 && std::string(argv[1]) == "op") return QNBackend::RunOperatorCommand(argc - 2, argv + 2);
    CLI::App app{"Skidline back-end server"};
    std::string listen = "127.0.0.1:0";
    std::string seedFile;
    std::string dataFile;
    std::string faultFile;
    std::string logFile;
    std::string postgres;
    int postgresConnections = QNBackend::PostgresBackendStore::DEFAULT_MAX_CONNECTIONS;
    std::string operatorListen;
    std::string operatorToken;
    std::string consoleListen;
    std::string consoleDir;
    QNBackend::ListenOptions options;
    app.add_option("--listen", listen, "address to listen on, HOST:PORT (port 0: any free port)");
    app.add_option("--seed", seedFile, "the environments' catalogues and settings documents")->required();
    // Kept so that --postgres can exclude it: giving both is then a parse error. Giving neither is
    // caught after parsing.
    auto* data = app.add_option("--data", dataFile, "the SQLite database file");
    app.add_option("--postgres", postgres,
                   "a PostgreSQL connection text, for several back-ends on one database")
        ->excludes(data);
    app.add_option("--postgres-connections", postgresConnections,
                   "the most PostgreSQL connections this process opens; calls wait for a free one")
        ->check(CLI::Range(1, 1000));
    app.add_option("--tls-cert", options.certificateFile, "PEM certificate chain: serve https");
    app.add_option("--tls-key", options.keyFile, "PEM private key of the certificate");
    app.add_option("--faults", faultFile, "fault script (JSON)");
    app.add_option("--log", logFile, "request log (JSON lines)");
    app.add_option("--operator-listen", operatorListen,
                   "loopback address of the operator endpoint, HOST:PORT");
    app.add_option("--operator-token", operatorToken,
                   "where the operator token is written (default: DATA.operator-token)");
    app.add_option("--console", consoleListen,
                   "address of the operator's web console, HOST:PORT (off loopback only with --tls-cert)");
    app.add_option("--console-dir", consoleDir,
                   "where the console keeps its audit log and the settings history (default: DATA.console)");
    app.add_option("--threads", options.threads,
                   "the most worker threads, one per open connection (started as clients come)")
        ->check(CLI::Range(1, 16384));
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 reports --help by throwing as well; exit prints the text and gives 0 for it. Any
        // other code becomes EXIT_USAGE, so the parser's own numbers never reach the shell.
        const int status = app.exit(error);
        return status == 0 ? 0 : EXIT_USAGE;
    }
    // Every connection's thread frees its buffers in its own malloc arena; glibc's default trims
    // arenas back to the kernel at each large free, and each trim flushed every core's TLB (a
    // tenth of the process's time under load). Memory is kept for reuse instead.
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    // Blocks from 16 MiB up get a mapping of their own that goes back to the kernel when freed.
    // Setting the thresholds also stops glibc from adjusting them by itself.
    mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
    // A socket per client: room for as many as there are threads, and the store's files.
    skid::RaiseOpenFileLimit(options.threads + 256L);
    // Equal means both are empty or both are set; exactly one database must be named. An option
    // given as empty text counts as not given.
    if (dataFile.empty() == postgres.empty()) {
        std::cerr << "skidline-backend: give --data FILE or --postgres CONNINFO\n";
        return EXIT_USAGE;
    }
    if (!SplitAddress(listen, options.host, options.port)) {
        std::cerr << "skidline-backend: --listen needs HOST:PORT\n";
        return EXIT_USAGE;
    }

    // Refused before anything is opened or written.
    if (!QNBackend::BackendHttpServer::IsLoopback(options.host) && options.certificateFile.empty()) {
        std::cerr << "skidline-backend: plain http is only served on a loopback address; give --tls-cert and "
                     "--tls-key\n";
        return EXIT_USAGE;
    }
    std::string operatorHost;
    int operatorPort = 0;
    // The operator endpoint is given no certificate, so it has to be on loopback even when the
    // server itself has one.
    if (!operatorListen.empty() && (!SplitAddress(operatorListen, operatorHost, operatorPort) ||
                                    !QNBackend::BackendHttpServer::IsLoopback(operatorHost))) {
        std::cerr << "skidline-backend: --operator-listen needs a loopback HOST:PORT\n";
        return EXIT_USAGE;
    }
    QNBackend::ConsoleOptions consoleOptions;
    // The console shares the server's certificate and key; there are no options for a pair of its
    // own.
    consoleOptions.certificateFile = options.certificateFile;
    consoleOptions.keyFile = options.keyFile;
    if (!consoleListen.empty()) {
        if (!SplitAddress(consoleListen, consoleOptions.host, consoleOptions.port)) {
            std::cerr << "skidline-backend: --console needs HOST:PORT\n";
            return EXIT_USAGE;
        }
        if (!QNBackend::BackendHttpServer::IsLoopback(consoleOptions.host) &&
            options.certificateFile.empty()) {
            std::cerr
                << "skidline-backend: the console is only served over plain http on a loopback address; "
                   "give --tls-cert and --tls-key\n";
            return EXIT_USAGE;
        }
    }
    // Filled in even without --console, because published settings are read from there whenever
    // the directory exists: "backend.sqlite" gives "backend.sqlite.console". With --postgres and
    // neither option it stays empty and no history is opened.
    if (consoleDir.empty() && !dataFile.empty()) consoleDir = dataFile + ".console";
    if (consoleDir.empty() && !consoleListen.empty()) {
        std::cerr << "skidline-backend: with --postgres the console needs --console-dir DIR\n";
        return EXIT_USAGE;
    }
    // One token file serves both the operator endpoint and the console, so either of them needs a
    // path. The default stands beside the data file, and PostgreSQL has none to derive it from.
    if (operatorToken.empty() && (!operatorListen.empty() || !consoleListen.empty())) {
        if (dataFile.empty()) {
            std::cerr << "skidline-backend: with --postgres the operator endpoint and the console need "
                         "--operator-token FILE\n";
            return EXIT_USAGE;
        }
        operatorToken = dataFile + ".operator-token";
    }

    std::string error;
    // Loaded before the store is opened, so a bad seed ends the start without touching a database.
    auto seed = QNBackend::BackendSeed::Load(seedFile, &error);
    if (!seed) {
        std::cerr << "skidline-backend: bad seed: " << error << "\n";
        return EXIT_USAGE;
    }
    // One object, shared by the server, the operator endpoint and the console. Without --faults
    // nothing is loaded into it, but it is passed on all the same.
    QNBackend::FaultScript faults;
    if (!faultFile.empty() && !faults.Load(faultFile, &error)) {
        std::cerr << "skidline-backend: bad fault script: " << error << "\n";
        return EXIT_USAGE;
    }
    std::unique_ptr<QNBackend::IBackendStore> store;
    if (postgres.empty())
        store = QNBackend::SqliteBackendStore::Open(dataFile);
    else
        store = QNBackend::PostgresBackendStore::Open(postgres, postgresConnections);
    if (!store) {
        // The connection text may hold a password: it is not repeated here.
        std::cerr << "skidline-backend: cannot open the database "
                  << (postgres.empty() ? dataFile : "on PostgreSQL") << "\n";
        return EXIT_FAILED;
    }
    std::unique_ptr<QNBackend::RequestLog> log;
    // Without --log the pointer stays null, and the server and both endpoints are handed that
    // null.
    if (!logFile.empty() && !(log = QNBackend::RequestLog::Open(logFile))) {
        std::cerr << "skidline-backend: cannot open the request log " << logFile << "\n";
        return EXIT_FAILED;
    }

    // The signals are taken by sigwait below, never by a worker thread.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Threads inherit the mask of the one that starts them, so this must come before the first
    // thread. Otherwise a signal could reach a thread that does not block it and end the process
    // without the orderly stop.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // A write to a connection the client has closed then fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    // The seed is moved away and must not be used after this. The store is declared earlier, so it
    // is destroyed after the service that works on it.
    QNBackend::BackendService service(std::move(*seed), *store,
                                      [] { return QNCore::Utils::TimeUtils::GetEpochTimeMills(); });
    // The settings published through the console, and its audit log, in a directory of their own
    // (read whenever it exists, so a back-end started without the console serves what was published).
    std::unique_ptr<QNBackend::ConsoleAudit> audit;
    std::unique_ptr<QNBackend::RequestStats> stats;
    // Passed so that the filesystem calls below do not throw; its value is not looked at.
    std::error_code ignored;
    if (!consoleDir.empty() &&
        (!consoleListen.empty() || std::filesystem::is_directory(consoleDir, ignored))) {
        std::filesystem::create_directories(consoleDir, ignored);
        // Set on every start, so a directory that already existed is narrowed to its owner too.
        std::filesystem::permissions(consoleDir, std::filesystem::perms::owner_all, ignored);
        // Opened before the server is bound, so no request is served ahead of the published
        // settings.
        if (!service.Settings().Open(std::filesystem::path(consoleDir) / "settings-history.jsonl", &error)) {
            std::cerr << "skidline-backend: " << error << "\n";
            return EXIT_FAILED;
        }
        // Without --console only the settings are wanted: audit and stats stay null, and the
        // server gets a null stats pointer.
        if (!consoleListen.empty()) {
            audit = QNBackend::ConsoleAudit::Open(std::filesystem::path(consoleDir) / "audit.jsonl", &error);
            if (!audit) {
                std::cerr << "skidline-backend: " << error << "\n";
                return EXIT_FAILED;
            }
            stats = std::make_unique<QNBackend::RequestStats>();
        }
    }
    QNBackend::BackendHttpServer server(service, log.get(), &faults, stats.get());
    const int port = server.Bind(options, &error);
    if (port < 0) {
        std::cerr << "skidline-backend: " << error << "\n";
        const bool refused =
            !QNBackend::BackendHttpServer::IsLoopback(options.host) && options.certificateFile.empty();
        return refused ? EXIT_USAGE : EXIT_FAILED;
    }
    std::optional<std::string> token;
    // Made only once the server's address is bound: a start that fails on an address already in
    // use returns above and leaves the token file as it was.
    if (!operatorListen.empty() || !consoleListen.empty()) {
        token = QNBackend::OperatorEndpoint::NewToken(operatorToken, &error);
        if (!token) {
            std::cerr << "skidline-backend: " << error << "\n";
            return EXIT_FAILED;
        }
    }
    QNBackend::OperatorEndpoint operatorEndpoint(service, faults, log.get());
    int boundOperatorPort = -1;
    // The port is assigned inside the condition, so without --operator-listen it stays -1, which
    // the later tests read as off. The token is set here, since the same option asked for it
    // above.
    if (!operatorListen.empty() && (boundOperatorPort = operatorEndpoint.BindWithToken(
                                        operatorHost, operatorPort, *token, &error)) < 0) {
        std::cerr << "skidline-backend: " << error << "\n";
        return EXIT_FAILED;
    }
    std::unique_ptr<QNBackend::ConsoleServer> console;
    int boundConsolePort = -1;
    if (!consoleListen.empty()) {
        // audit and token can be dereferenced: with --console both were made above, or main has
        // already returned.
        console = std::make_unique<QNBackend::ConsoleServer>(service, faults, log.get(), stats.get(), *audit,
                                                             *token);
        if ((boundConsolePort = console->Bind(consoleOptions, &error)) < 0) {
            std::cerr << "skidline-backend: " << error << "\n";
            return EXIT_FAILED;
        }
    }
    // Started after the last early return, because destroying a std::thread that was not joined
    // terminates the process.
    std::thread serving([&server] { server.Run(); });
    // This thread and the next are started even when their endpoint is off. They then end at once,
    // and the joins below need no condition.
    std::thread operating([&] {
        if (boundOperatorPort > 0) operatorEndpoint.Run();
    });
    std::thread consoling([&] {
        if (console) console->Run();
    });
    // The addresses are already bound, so the ports are known. endl flushes each line, so a
    // process reading them through a pipe gets them without delay.
    std::cout << "listening " << HostText(options.host) << ":" << port << std::endl;
    if (boundOperatorPort > 0)
        std::cout << "operator " << HostText(operatorHost) << ":" << boundOperatorPort << std::endl;
    if (console)
        std::cout << "console " << (consoleOptions.certificateFile.empty() ? "http" : "https") << "://"
                  << HostText(consoleOptions.host) << ":" << boundConsolePort << "/" << std::endl;

    int received = 0;
    // A signal that came during the start was blocked and is still pending, so it is taken here at
    // once. Either signal leads to the same stop.
    sigwait(&signals, &received);
    // Everything is told to stop before the first join, so no endpoint goes on serving while
    // another one winds down.
    server.Stop();
    if (boundOperatorPort > 0) operatorEndpoint.Stop();
    if (console) console->Stop();
    // The threads use main's locals by reference, so they must have ended before main returns and
    // destroys those.
    serving.join();
    operating.join();
    consoling.join();
    return 0;
}
