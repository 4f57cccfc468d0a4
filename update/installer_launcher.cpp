#include "update/installer_launcher.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

#include "update/refused_version.h"

extern char** environ;

namespace {

// Whether the file at `path` is a shell script: the installer is one, followed by its payload.
bool IsShellScript(const std::string& path) {
    const char header[] = "#!/bin/sh\n";
    char start[sizeof header - 1];
    FILE* file = std::fopen(path.c_str(), "rbe");
    if (!file) return false;
    const bool script = std::fread(start, 1, sizeof start, file) == sizeof start &&
                        std::memcmp(start, header, sizeof start) == 0;
    std::fclose(file);
    return script;
}

// This program's environment, with each name of `set` given its value (and any earlier value
// of it left out).
std::vector<std::string> EnvironmentWith(
    const std::vector<std::pair<std::string, std::string>>& set) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        bool replaced = false;
        for (const auto& [name, value] : set)
            replaced = replaced || std::strncmp(*entry, (name + "=").c_str(), name.size() + 1) == 0;
        if (!replaced) environment.push_back(*entry);
    }
    for (const auto& [name, value] : set) environment.push_back(name + "=" + value);
    return environment;
}

} // namespace

bool LaunchInstaller(const wxString& path, const wxString& offeredVersion) {
    std::string program(path.fn_str());
    if (!IsShellScript(program)) return false;
    // Run by the shell rather than executed: the private folder it was downloaded into may be
    // mounted noexec, which refuses to execute any file in it but not to read one.
    std::string shell = "/bin/sh";
    char* argv[] = {&shell[0], &program[0], nullptr};
    std::vector<std::string> environment =
        EnvironmentWith({{kOfferedVersionVariable, std::string(offeredVersion.utf8_str())},
                         {kRemoveSelfVariable, "1"}});
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(&entry[0]);
    envp.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    if (posix_spawnattr_init(&attr) != 0) return false;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        posix_spawnattr_destroy(&attr);
        return false;
    }
    // The installer gets default signal handling, an empty signal mask, and no descriptor of
    // ours beyond the standard three (the single-instance socket must not outlive us in it).
    sigset_t all, none;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF |
                                        POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    // glibc reports a failed exec as the result here, rather than as a child that dies at once.
    pid_t pid = 0;
    const int error = posix_spawn(&pid, shell.c_str(), &actions, &attr, argv, envp.data());

    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return error == 0 && pid > 0;
}
