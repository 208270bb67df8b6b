// The vault when the desktop offers no usable Secret Service: no service on the bus, a service
// that never answers, or no session bus at all. The page learns "unsupported" and keeps its
// session in memory; no call hangs.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/ci.hpp"
#include "tests/vault/vault_harness.hpp"

namespace qb::testing {
namespace {

using namespace std::chrono_literals;

// Far above the store's own limits, far below the harness's wait: past it, a call hung.
constexpr auto k_no_hang = 30s;

constexpr const char* k_put = R"({"token":"tok","user_id":"u1","school_id":"s1"})";
constexpr const char* k_unsupported = R"({"code":"unsupported"})";

void expect_answer(VaultHarness& harness, const std::string& command, const std::string& body,
                   int status, const std::string& expected) {
    const auto start = std::chrono::steady_clock::now();
    const auto answer = harness.call(command, body);
    ASSERT_TRUE(answer) << command << " got no answer";
    EXPECT_LT(std::chrono::steady_clock::now() - start, k_no_hang) << command;
    EXPECT_EQ(answer->status, status) << command;
    EXPECT_EQ(answer->body, expected) << command;
}

void expect_unsupported_everywhere(VaultHarness& harness) {
    expect_answer(harness, "vault_status", "{}", 200,
                  R"({"state":"unsupported","backend":"none"})");
    expect_answer(harness, "vault_get", "{}", 400, k_unsupported);
    expect_answer(harness, "vault_put", k_put, 400, k_unsupported);
    expect_answer(harness, "vault_delete", "{}", 400, k_unsupported);
}

TEST(NoSecretService, every_command_answers_unsupported) {
    VaultHarness harness{VaultSetup{}};
    ASSERT_TRUE(harness.ok());
    expect_unsupported_everywhere(harness);
    // The checks before the store still answer as they always do.
    expect_answer(harness, "vault_get", "[1]", 400, R"({"code":"denied"})");
}

// Owns the Secret Service's name on the bus and swallows every call to it unanswered.
class SilentSecretService {
  public:
    SilentSecretService() {
        GError* error = nullptr;
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (address == nullptr) {
            g_clear_error(&error);
            return;
        }
        m_connection = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                                              | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_free(address);
        if (m_connection == nullptr) {
            g_clear_error(&error);
            return;
        }
        m_filter = g_dbus_connection_add_filter(m_connection, swallow, nullptr, nullptr);
        GVariant* reply = g_dbus_connection_call_sync(
            m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", "org.freedesktop.secrets", 4U),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
        if (reply != nullptr) {
            guint32 result = 0;
            g_variant_get(reply, "(u)", &result);
            m_owned = result == 1;  // the primary owner
            g_variant_unref(reply);
        }
        g_clear_error(&error);
    }
    ~SilentSecretService() {
        if (m_connection != nullptr) {
            g_dbus_connection_remove_filter(m_connection, m_filter);
            g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
            g_object_unref(m_connection);
        }
    }
    SilentSecretService(const SilentSecretService&) = delete;
    SilentSecretService& operator=(const SilentSecretService&) = delete;

    bool owns_the_name() const { return m_owned; }

  private:
    static GDBusMessage* swallow(GDBusConnection* /*connection*/, GDBusMessage* message,
                                 gboolean incoming, gpointer /*data*/) {
        if (incoming != FALSE
            && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
            g_object_unref(message);
            return nullptr;
        }
        return message;
    }

    GDBusConnection* m_connection = nullptr;
    guint m_filter = 0;
    bool m_owned = false;
};

TEST(SilentSecretServiceOnTheBus, calls_end_in_bounded_time_as_unsupported) {
    SilentSecretService silent;
    if (!silent.owns_the_name()) {
        QB_SKIP_UNLESS_CI("needs a session bus on which the Secret Service's name is free");
    }
    VaultHarness harness{VaultSetup{}};
    ASSERT_TRUE(harness.ok());
    expect_answer(harness, "vault_status", "{}", 200,
                  R"({"state":"unsupported","backend":"none"})");
    expect_answer(harness, "vault_put", k_put, 400, k_unsupported);
}

}  // namespace
}  // namespace qb::testing
