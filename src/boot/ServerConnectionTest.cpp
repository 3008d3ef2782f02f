/*
 * Runs ForLaunch over accepted and refused launches, then over launches without a URL, checking
 * that the base URL and the problem text agree.
 */
#include "boot/ServerConnection.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace QNCore {
namespace {

TEST(ServerConnection, TakesHttpsAndLoopbackHttpOnly) {
    skid::testing::TempDir dir;
    const std::string ca = dir.File("ca.pem");
    // One header line will do, because ForLaunch opens the file without parsing it. The temporary
    // stream closes at the end of this statement, so the file is complete before the cases run.
    std::ofstream(ca) << "-----BEGIN CERTIFICATE-----\n";
    const struct {
        std::string url;
        std::string caFile;
        std::string baseURL;  // empty: refused
    } cases[] = {
        {"https://back.example/skid", "", "https://back.example/skid/"},
        {"https://back.example/", ca, "https://back.example/"},
        {"http://127.0.0.1:8080", "", "http://127.0.0.1:8080/"},
        {"http://localhost/", "", "http://localhost/"},
        {"http://back.example/", "", ""},
        {"ftp://back.example/", "", ""},
        {"https://back.example/?a=1", "", ""},
        {"https://back.example/", dir.File("missing.pem"), ""},
        {"not a url", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::string problem;
        const ServerConnection connection = ServerConnection::ForLaunch(c.url, c.caFile, true, problem);
        EXPECT_EQ(connection.baseURL, c.baseURL);
        EXPECT_EQ(problem.empty(), !c.baseURL.empty()) << problem;
        // Holds for refused rows too, since the flag is stored before the first check.
        EXPECT_TRUE(connection.log);
    }
    std::string problem;
    EXPECT_EQ(ServerConnection::ForLaunch("", "", false, problem).baseURL, "");
    EXPECT_EQ(problem, "") << "no --server: a game without a back-end";
    // The file exists, so this refusal comes from the missing URL alone.
    ServerConnection::ForLaunch("", ca, false, problem);
    EXPECT_NE(problem, "");
}

}  // namespace
}  // namespace QNCore
