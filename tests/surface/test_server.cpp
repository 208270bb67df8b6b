/*
 * Creates test certificates in a directory named after the process id, then starts a Node server
 * as a child process and learns its port from the child's output. The constructor takes these
 * steps in order and returns early when one fails, before any port is stored. The object holds the
 * write end of the server's standard input for its whole life, and the destructor ends the server
 * before it deletes the directory.
 */
#include "tests/surface/test_server.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

extern char** environ;

namespace qb::testing {
namespace {

// Runs a program to its end; true when it exits with 0.
bool run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &quiet, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) {
        return false;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

BridgeTestServer::BridgeTestServer() {
    m_dir = std::string(QB_SURFACE_BINARY_DIR) + "/tls-" + std::to_string(::getpid());
    if (!run({"sh", QB_MAKE_TEST_CA, m_dir, "localhost", "127.0.0.1"})) {
        return;
    }
    std::ifstream ca(m_dir + "/ca.crt");
    std::ostringstream text;
    text << ca.rdbuf();
    m_ca_pem = text.str();

    // The server ends when its standard input closes, which happens when this process ends in
    // any way, so that no server outlives its test.
    int in[2];
    int out[2];
    // Close-on-exec leaves the child just the copies made by dup2. Had it inherited in[1], that
    // copy would hold its own standard input open and it would never see the end of input.
    if (::pipe2(in, O_CLOEXEC) != 0) {
        return;
    }
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    m_stdin = in[1];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::string node = QB_NODE;
    std::string script = QB_BRIDGE_SERVER;
    char* argv[] = {node.data(), script.data(), m_dir.data(), nullptr};
    const int spawned = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (spawned != 0) {
        // Keeps the destructor from signalling or waiting for a process that never started.
        m_pid = -1;
        ::close(out[0]);
        return;
    }
    FILE* from_server = ::fdopen(out[0], "r");
    unsigned port = 0;
    // Blocks until the server prints its port or closes its output. The parent's copy of out[1] is
    // closed by now; otherwise a server that died early would leave this read waiting.
    if (from_server != nullptr && std::fscanf(from_server, "PORT %u", &port) == 1) {
        m_port = static_cast<std::uint16_t>(port);
    }
    if (from_server != nullptr) {
        std::fclose(from_server);
    }
}

BridgeTestServer::~BridgeTestServer() {
    if (m_stdin >= 0) {
        ::close(m_stdin);
    }
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        // Reaps the child, so that it is gone before its directory is removed.
        waitpid(m_pid, &status, 0);
    }
    if (!m_dir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
}

}  // namespace qb::testing
