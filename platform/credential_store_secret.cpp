// The credential store on the user's Secret Service (libsecret's D-Bus-path calls).
//
// One item per target: its attributes are fixed here (our schema name, the target name and the
// user name), so nothing a page sends reaches them. Items are found by the target attribute
// alone, whatever schema (or none) they carry: an item that another build or `secret-tool`
// stored under the same target is the same credential, and is replaced or removed with ours.
// Secrets travel only over an encrypted session and are read and written with the binary secret
// calls. Searches never unlock, so a locked keyring and a missing item stay distinct; a locked item
// is unlocked only through the service's own prompt. Every exchange on the bus, and the prompt, has
// a time limit.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "platform/credential_store.hpp"
#include "platform/gobject_ptr.hpp"

namespace qb::platform {
namespace {

using namespace std::chrono_literals;

// One exchange with the service: opening a session, a search, a read, a write or a delete.
constexpr std::chrono::milliseconds k_call_limit = 5s;
// The service's unlock prompt waits for a person.
constexpr std::chrono::milliseconds k_prompt_limit = 60s;

constexpr const char* k_bus_name = "org.freedesktop.secrets";
constexpr const char* k_schema_name = "com.tovin.quillbrook.Credential";
constexpr const char* k_target_attribute = "target";
constexpr const char* k_user_attribute = "user";
constexpr const char* k_content_type = "application/octet-stream";
// The only session algorithm that libsecret offers besides the encrypted one.
constexpr const char* k_plain_algorithm = "plain";

using ValuePtr = std::unique_ptr<SecretValue, GLibDeleter<secret_value_unref>>;

// A cancellable that cancels itself when its time limit has passed, so that a service that
// does not answer, or a prompt nobody answers, cannot hold the caller.
class TimeLimit {
  public:
    explicit TimeLimit(std::chrono::milliseconds limit)
        : m_cancellable(g_cancellable_new()),
          m_watch([cancellable = m_cancellable.get(), limit](const std::stop_token& stop) {
              std::mutex mutex;
              std::condition_variable_any wake;
              std::unique_lock lock(mutex);
              wake.wait_for(lock, stop, limit, [] { return false; });
              if (!stop.stop_requested()) {
                  g_cancellable_cancel(cancellable);
              }
          }) {}
    TimeLimit(const TimeLimit&) = delete;
    TimeLimit& operator=(const TimeLimit&) = delete;

    GCancellable* get() const { return m_cancellable.get(); }

  private:
    GObjectPtr<GCancellable> m_cancellable;
    std::jthread m_watch;  // joined before the cancellable goes away
};

bool is_unreachable(const GError* error) {
    if (error->domain != G_DBUS_ERROR) {
        return false;
    }
    switch (error->code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_FORK_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_SETUP_FAILED:
        case G_DBUS_ERROR_SPAWN_CONFIG_INVALID:
        case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        case G_DBUS_ERROR_SPAWN_PERMISSIONS_INVALID:
        case G_DBUS_ERROR_SPAWN_FILE_INVALID:
        case G_DBUS_ERROR_SPAWN_NO_MEMORY:
            return true;
        default:
            return false;
    }
}

StoreError classify(const GError* error) {
    if (error == nullptr) {
        return StoreError::Other;
    }
    if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED)) {
        return StoreError::Locked;
    }
    if (is_unreachable(error) || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED)) {
        return StoreError::Unavailable;
    }
    if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED)
        || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_AUTH_FAILED)) {
        return StoreError::AccessDenied;
    }
    return StoreError::Other;
}

GHashTablePtr search_attributes(const std::string& target_name) {
    // The table borrows the text; it is used only while `target_name` lives.
    GHashTablePtr attributes(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(attributes.get(), const_cast<gchar*>(k_target_attribute),
                        const_cast<gchar*>(target_name.c_str()));
    return attributes;
}

GHashTablePtr item_properties(const CredentialTarget& target, const std::string& target_name) {
    GHashTablePtr properties(g_hash_table_new_full(
        g_str_hash, g_str_equal, nullptr, reinterpret_cast<GDestroyNotify>(g_variant_unref)));
    GVariantBuilder attributes;
    g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&attributes, "{ss}", k_target_attribute, target_name.c_str());
    g_variant_builder_add(&attributes, "{ss}", k_user_attribute, target.user().c_str());
    g_variant_builder_add(&attributes, "{ss}", "xdg:schema", k_schema_name);
    g_hash_table_insert(properties.get(),
                        const_cast<gchar*>("org.freedesktop.Secret.Item.Attributes"),
                        g_variant_ref_sink(g_variant_builder_end(&attributes)));
    g_hash_table_insert(properties.get(), const_cast<gchar*>("org.freedesktop.Secret.Item.Label"),
                        g_variant_ref_sink(g_variant_new_string(target_name.c_str())));
    return properties;
}

std::vector<std::string> to_paths(gchar** strings) {
    std::vector<std::string> paths;
    for (gchar** at = strings; at != nullptr && *at != nullptr; ++at) {
        paths.emplace_back(*at);
    }
    return paths;
}

struct Found {
    std::vector<std::string> unlocked;
    std::vector<std::string> locked;
    bool empty() const { return unlocked.empty() && locked.empty(); }
};

// One open, encrypted session with the service for the length of one store operation.
class ServiceSession {
  public:
    static Result<ServiceSession, StoreError> open() {
        GErrorPtr error;
        {
            TimeLimit limit(k_call_limit);
            GError* raw = nullptr;
            const GObjectPtr<GDBusConnection> bus(
                g_bus_get_sync(G_BUS_TYPE_SESSION, limit.get(), &raw));
            error.reset(raw);
            if (!bus) {
                // No session bus at all: there is no store to talk to.
                return fail(StoreError::Unavailable);
            }
        }
        TimeLimit limit(k_call_limit);
        GError* raw = nullptr;
        SecretService* service = secret_service_open_sync(
            SECRET_TYPE_SERVICE, k_bus_name, SECRET_SERVICE_OPEN_SESSION, limit.get(), &raw);
        error.reset(raw);
        if (service == nullptr) {
            // Missing, not starting, or not opening a session in time: as good as absent.
            return fail(classify(raw) == StoreError::AccessDenied ? StoreError::AccessDenied
                                                                  : StoreError::Unavailable);
        }
        ServiceSession session{GObjectPtr<SecretService>(service)};
        const gchar* algorithms = secret_service_get_session_algorithms(service);
        if (algorithms == nullptr || std::strcmp(algorithms, k_plain_algorithm) == 0) {
            // Secrets never cross the bus in clear.
            return fail(StoreError::Other);
        }
        g_dbus_proxy_set_default_timeout(G_DBUS_PROXY(service),
                                         static_cast<gint>(k_call_limit.count()));
        return session;
    }

    ~ServiceSession() { close(); }
    ServiceSession(ServiceSession&&) noexcept = default;
    ServiceSession& operator=(ServiceSession&&) = delete;
    ServiceSession(const ServiceSession&) = delete;
    ServiceSession& operator=(const ServiceSession&) = delete;

    // Every item under the target, unlocked and locked, without unlocking anything. No schema:
    // with one, libsecret would match its name too and miss items written without it.
    Result<Found, StoreError> search(const std::string& target_name) {
        GHashTablePtr attributes = search_attributes(target_name);
        TimeLimit limit(k_call_limit);
        gchar** unlocked = nullptr;
        gchar** locked = nullptr;
        GError* raw = nullptr;
        const gboolean done = secret_service_search_for_dbus_paths_sync(
            service(), nullptr, attributes.get(), limit.get(), &unlocked, &locked, &raw);
        GErrorPtr error(raw);
        GStrvPtr unlocked_owner(unlocked);
        GStrvPtr locked_owner(locked);
        if (!done) {
            return fail(classify(raw));
        }
        return Found{to_paths(unlocked), to_paths(locked)};
    }

    // Unlocks through the service's own prompt; the paths that are unlocked afterwards.
    // A refused or unanswered prompt unlocks nothing.
    Result<std::vector<std::string>, StoreError> unlock(const std::vector<std::string>& paths) {
        std::vector<const gchar*> raw_paths;
        raw_paths.reserve(paths.size() + 1);
        for (const auto& path : paths) {
            raw_paths.push_back(path.c_str());
        }
        raw_paths.push_back(nullptr);
        TimeLimit limit(k_prompt_limit);
        gchar** unlocked = nullptr;
        GError* raw = nullptr;
        secret_service_unlock_dbus_paths_sync(service(), raw_paths.data(), limit.get(), &unlocked,
                                              &raw);
        GErrorPtr error(raw);
        GStrvPtr unlocked_owner(unlocked);
        if (raw != nullptr && classify(raw) == StoreError::Unavailable) {
            return fail(StoreError::Unavailable);
        }
        return to_paths(unlocked);
    }

    Result<SecureBytes, StoreError> load(const std::string& path) {
        TimeLimit limit(k_call_limit);
        GError* raw = nullptr;
        ValuePtr value(secret_service_get_secret_for_dbus_path_sync(service(), path.c_str(),
                                                                    limit.get(), &raw));
        GErrorPtr error(raw);
        if (!value) {
            return fail(classify(raw));
        }
        gsize length = 0;
        const gchar* data = secret_value_get(value.get(), &length);
        if (data == nullptr || length == 0) {
            return fail(StoreError::EmptyRecord);
        }
        SecureBytes copy(length);
        std::memcpy(copy.data(), data, length);
        // The value is ours alone; its buffer is zeroed before it is released.
        wipe(const_cast<gchar*>(data), length);
        return copy;
    }

    // The path of the default collection, or nothing when there is none.
    Result<std::string, StoreError> default_collection() {
        TimeLimit limit(k_call_limit);
        GError* raw = nullptr;
        GCharPtr path(
            secret_service_read_alias_dbus_path_sync(service(), "default", limit.get(), &raw));
        GErrorPtr error(raw);
        if (raw != nullptr) {
            return fail(classify(raw));
        }
        if (!path || std::strcmp(path.get(), "/") == 0) {
            // A service without any keyring (one started without a login keyring): nowhere to
            // keep the record, as good as no store at all.
            return fail(StoreError::Unavailable);
        }
        return std::string(path.get());
    }

    // Creates the item, or replaces the one with the same attributes; its path.
    Result<std::string, StoreError> create(const std::string& collection,
                                           const CredentialTarget& target,
                                           const std::string& target_name,
                                           std::span<const std::byte> blob) {
        GHashTablePtr properties = item_properties(target, target_name);
        // libsecret copies the bytes into its own memory, which it zeroes when freed.
        ValuePtr value(secret_value_new(reinterpret_cast<const gchar*>(blob.data()),
                                        static_cast<gssize>(blob.size()), k_content_type));
        TimeLimit limit(k_call_limit);
        GError* raw = nullptr;
        GCharPtr path(secret_service_create_item_dbus_path_sync(
            service(), collection.c_str(), properties.get(), value.get(),
            SECRET_ITEM_CREATE_REPLACE, limit.get(), &raw));
        GErrorPtr error(raw);
        if (!path) {
            return fail(classify(raw));
        }
        return std::string(path.get());
    }

    Result<void, StoreError> remove(const std::string& path) {
        TimeLimit limit(k_call_limit);
        GError* raw = nullptr;
        const gboolean done =
            secret_service_delete_item_dbus_path_sync(service(), path.c_str(), limit.get(), &raw);
        GErrorPtr error(raw);
        if (!done && !g_error_matches(raw, SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT)) {
            return fail(classify(raw));
        }
        return {};
    }

  private:
    explicit ServiceSession(GObjectPtr<SecretService> service) : m_service(std::move(service)) {}

    SecretService* service() const { return m_service.get(); }

    // The service keeps a session until it is closed or the connection ends; the connection
    // is shared for the life of the process.
    void close() {
        if (!m_service) {
            return;
        }
        const gchar* session = secret_service_get_session_dbus_path(service());
        GDBusConnection* bus = g_dbus_proxy_get_connection(G_DBUS_PROXY(service()));
        if (session != nullptr && bus != nullptr) {
            TimeLimit limit(k_call_limit);
            const GVariantPtr reply(g_dbus_connection_call_sync(
                bus, k_bus_name, session, "org.freedesktop.Secret.Session", "Close", nullptr,
                nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, static_cast<gint>(k_call_limit.count()),
                limit.get(), nullptr));
        }
        m_service.reset();
    }

    GObjectPtr<SecretService> m_service;
};

// Removes every item in `found`: first the unlocked ones, then those that the service's prompt
// unlocks. Every removal is tried, so a copy out of reach never shields the others; the first
// failure is the outcome, and a copy that stays locked gives Locked.
Result<void, StoreError> remove_items(ServiceSession& session, const Found& found) {
    std::optional<StoreError> failure;
    const auto remove_all = [&](const std::vector<std::string>& paths) {
        for (const auto& path : paths) {
            if (auto removed = session.remove(path); !removed && !failure) {
                failure = removed.error();
            }
        }
    };
    remove_all(found.unlocked);
    if (!found.locked.empty()) {
        auto unlocked = session.unlock(found.locked);
        if (!unlocked) {
            failure = failure.value_or(unlocked.error());
        } else {
            remove_all(*unlocked);
            if (unlocked->size() < found.locked.size() && !failure) {
                failure = StoreError::Locked;
            }
        }
    }
    if (failure) {
        return fail(*failure);
    }
    return {};
}

class SecretServiceStore final : public CredentialStore {
  public:
    BackendKind kind() const override { return BackendKind::SecretService; }

    Result<std::optional<SecureBytes>, StoreError> read(const CredentialTarget& target) override {
        const std::string name = target.name();
        QB_TRY_ASSIGN(ServiceSession session, ServiceSession::open());
        QB_TRY_ASSIGN(Found found, session.search(name));
        if (found.empty()) {
            return std::optional<SecureBytes>();
        }
        std::string path;
        if (!found.unlocked.empty()) {
            path = found.unlocked.front();
        } else {
            QB_TRY_ASSIGN(std::vector<std::string> unlocked, session.unlock(found.locked));
            if (unlocked.empty()) {
                return fail(StoreError::Locked);
            }
            path = unlocked.front();
        }
        QB_TRY_ASSIGN(SecureBytes blob, session.load(path));
        return std::optional<SecureBytes>(std::move(blob));
    }

    Result<void, StoreError> write(const CredentialTarget& target,
                                   std::span<const std::byte> blob) override {
        if (blob.size() > k_max_credential_blob) {
            return fail(StoreError::Other);
        }
        const std::string name = target.name();
        QB_TRY_ASSIGN(ServiceSession session, ServiceSession::open());
        // One item per target: whatever sits under it (an older copy in another collection, an
        // item another program made) goes first, and while a copy stays out of reach nothing is
        // written, so that a refused put leaves no token of its own behind.
        QB_TRY_ASSIGN(Found found, session.search(name));
        QB_TRY(remove_items(session, found));
        QB_TRY_ASSIGN(std::string collection, session.default_collection());
        auto created = session.create(collection, target, name, blob);
        if (!created && created.error() == StoreError::Locked) {
            QB_TRY_ASSIGN(std::vector<std::string> unlocked, session.unlock({collection}));
            if (unlocked.empty()) {
                return fail(StoreError::Locked);
            }
            created = session.create(collection, target, name, blob);
        }
        if (!created) {
            return fail(created.error());
        }
        return {};
    }

    Result<bool, StoreError> remove(const CredentialTarget& target) override {
        const std::string name = target.name();
        QB_TRY_ASSIGN(ServiceSession session, ServiceSession::open());
        QB_TRY_ASSIGN(Found found, session.search(name));
        if (found.empty()) {
            return false;
        }
        QB_TRY(remove_items(session, found));
        return true;
    }
};

}  // namespace

std::unique_ptr<CredentialStore> make_secret_service_store() {
    return std::make_unique<SecretServiceStore>();
}

}  // namespace qb::platform
