#pragma once
// The HTTPS server of the network tests (tests/lib/https_server.sh), started once for the
// whole program, and the files it serves.

#include <string>

struct TestServer {
    std::string dir;       // scratch folder of the run
    std::string www;       // what the server serves
    std::string caBundle;  // the test authority
    int httpsPort = 0;     // certificate for localhost, signed by the test authority
    int untrustedPort = 0; // self-signed certificate for localhost
    int wrongHostPort = 0; // certificate for another host, signed by the test authority
    int httpPort = 0;      // plain HTTP
    int closedPort = 0;    // nothing listens there
    int pid = 0;           // nginx (SIGSTOP makes every connection go silent)

    std::string Url(const std::string& path, int port = 0) const;
    // Writes `content` at `path` under the served folder (folders created).
    void Serve(const std::string& path, const std::string& content) const;
    void Remove(const std::string& path) const;
};

// Set up before the first test runs.
extern TestServer server;

// The certificate authority file the transfers trust (the update settings of this program).
extern std::string testCaBundle;
