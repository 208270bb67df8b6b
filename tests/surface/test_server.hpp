// The loopback HTTPS server of the HTTP bridge's tests: a fresh test certificate authority and
// server certificate made with openssl in the build folder, and bridge_server.mjs under node.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace qb::testing {

class BridgeTestServer {
  public:
    // Makes the certificates and starts the server; ok() says whether both worked.
    BridgeTestServer();
    ~BridgeTestServer();
    BridgeTestServer(const BridgeTestServer&) = delete;
    BridgeTestServer& operator=(const BridgeTestServer&) = delete;

    bool ok() const { return m_port != 0; }
    std::uint16_t port() const { return m_port; }
    // "localhost:<port>": the service host that the tests' scopes are built for.
    std::string host() const { return "localhost:" + std::to_string(m_port); }
    std::string url(const std::string& path) const { return "https://" + host() + path; }
    // The certificate authority (PEM) that signed the server's certificate.
    const std::string& ca_pem() const { return m_ca_pem; }

  private:
    std::string m_dir;
    std::string m_ca_pem;
    pid_t m_pid = -1;
    int m_stdin = -1;
    std::uint16_t m_port = 0;
};

}  // namespace qb::testing
