// Starts the HTTPS server once, runs every network test against it, stops it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/init.h>
#include <wx/utils.h>

#include "test_server.h"

// main registers ServerEnvironment, whose SetUp makes a scratch folder, has the script write
// certificates into it, forks the server and polls until its four ports answer. It then publishes
// the paths, ports and pid in the two globals here, which the tests use directly or through
// TestServer's methods. TearDown ends the child process and deletes the folder. Before SetUp has
// run, the strings are empty and the ports are 0, so nothing may build an address during static
// initialization.
TestServer server;
std::string testCaBundle;

namespace {

// Inside single quotes the shell interprets nothing. A quote in the text closes the string, adds
// an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The arguments reach the shell as they are, so callers must quote each path themselves.
int Script(const std::string& arguments) {
    return std::system(("bash " + Quote(QL_HTTPS_SERVER_SCRIPT) + " " + arguments).c_str());
}

class ServerEnvironment : public testing::Environment {
public:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/quietlight-network-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        server.dir = pattern;
        const std::string pki = server.dir + "/pki", srv = server.dir + "/server";
        ASSERT_EQ(Script("pki " + Quote(pki)), 0) << "cannot make the test certificates";
        std::map<std::string, int> ports;
        for (int attempt = 0; attempt < 3 && !m_server; ++attempt) {
            ports = StartServer(srv, pki);
        }
        ASSERT_GT(m_server, 0) << "nginx did not start; see " << srv << "/logs";
        server.www = srv + "/www";
        server.caBundle = testCaBundle = pki + "/ca.pem";
        server.httpsPort = ports["HTTPS_PORT"];
        server.untrustedPort = ports["UNTRUSTED_PORT"];
        server.wrongHostPort = ports["WRONGHOST_PORT"];
        server.httpPort = ports["HTTP_PORT"];
        server.closedPort = 1;   // privileged, never listened on in a test run
        server.pid = m_server;

        // Downloads go to the user's private folder: give the tests one.
        const std::string run = server.dir + "/run";
        mkdir(run.c_str(), 0700);
        wxSetEnv("XDG_RUNTIME_DIR", run);
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, and kill with pid 0 would signal this whole
        // process group.
        if (m_server > 0) {
            kill(m_server, SIGTERM);
            waitpid(m_server, nullptr, 0);
        }
        if (!server.dir.empty()) std::system(("rm -rf " + Quote(server.dir)).c_str());
    }

private:
    // nginx as a child of this program, on ports it chose (in ports.env); once every port
    // answers, its pid is in m_server. A port taken meanwhile makes nginx end: try again.
    std::map<std::string, int> StartServer(const std::string& srv, const std::string& pki) {
        // Attempts share this folder, so a ports.env left by an earlier one would be read as the
        // new server's ports.
        std::remove((srv + "/ports.env").c_str());
        const pid_t pid = fork();
        if (pid == 0) {
            execlp("bash", "bash", QL_HTTPS_SERVER_SCRIPT, "serve", srv.c_str(), pki.c_str(),
                   static_cast<char*>(nullptr));
            // Reached only if bash cannot be started. _exit skips the exit handlers and buffered
            // output copied from the parent.
            _exit(127);
        }
        std::map<std::string, int> ports;
        // At most 200 rounds of 50 ms, about ten seconds plus the time the probes take.
        for (int i = 0; i < 200; ++i) {
            // WNOHANG gives 0 while the child runs. Its pid means it has ended and is reaped, and
            // m_server stays 0 so that SetUp tries again.
            if (waitpid(pid, nullptr, WNOHANG) == pid) return ports;
            if (ports.empty()) ports = ReadPorts(srv + "/ports.env");
            if (!ports.empty() && Answers(ports["HTTPS_PORT"]) && Answers(ports["HTTP_PORT"]) &&
                Answers(ports["UNTRUSTED_PORT"]) && Answers(ports["WRONGHOST_PORT"])) {
                m_server = pid;
                return ports;
            }
            usleep(50000);
        }
        kill(pid, SIGKILL);
        // Reaps the killed child before another attempt starts.
        waitpid(pid, nullptr, 0);
        return ports;
    }

    static std::map<std::string, int> ReadPorts(const std::string& path) {
        std::map<std::string, int> ports;
        std::ifstream env(path);
        for (std::string line; std::getline(env, line);) {
            const size_t eq = line.find('=');
            // HTTPS_PORT=4433 has eq at 10, which gives the key HTTPS_PORT and the value 4433.
            if (eq != std::string::npos) ports[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
        }
        // Until all four names are there the result is empty, which tells StartServer to read
        // again.
        return ports.size() == 4 ? ports : std::map<std::string, int>();
    }

    static bool Answers(int port) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return ok;
    }

    pid_t m_server = 0;
};

} // namespace

std::string TestServer::Url(const std::string& path, int port) const {
    std::ostringstream url;
    url << "https://localhost:" << (port ? port : httpsPort) << "/" << path;
    return url.str();
}

void TestServer::Serve(const std::string& path, const std::string& content) const {
    const std::string full = www + "/" + path;
    std::system(("mkdir -p " + Quote(full.substr(0, full.rfind('/')))).c_str());
    // The temporary stream closes at the end of this statement, so the content is flushed before a
    // test asks for it.
    std::ofstream(full, std::ios::binary | std::ios::trunc) << content;
}

void TestServer::Remove(const std::string& path) const { std::remove((www + "/" + path).c_str()); }

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    wxInitializer toolkit;
    if (!toolkit.IsOk()) return 2;
    // GoogleTest takes ownership of the environment and deletes it.
    testing::AddGlobalTestEnvironment(new ServerEnvironment);
    return RUN_ALL_TESTS();
}
