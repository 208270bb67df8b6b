/*
 * Plants, lists and locks items in the Secret Service directly through libsecret, so that tests
 * can set up and inspect a keyring without the vault. The functions that talk to the service open
 * it, make blocking calls, release what they took and hand back plain C++ values. Errors are
 * dropped: a caller sees an empty list, false or nothing, and cannot tell an unreachable service
 * from one that found nothing or refused. The path that `create_collection` returns serves as the
 * collection for `place_item` and as the argument of `lock_collection`; items have to be placed
 * before the lock.
 */
#include "tests/vault/keyring_support.hpp"

#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

namespace qb::testing {
namespace {

// Returns a reference that the caller must release, or null when the service cannot be reached.
// The session is opened along with it because secrets travel encoded for a session.
SecretService* open_service() {
    GError* error = nullptr;
    SecretService* service = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr,
                                                      SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    g_clear_error(&error);
    return service;
}

}  // namespace

std::vector<KeyringItem> items_under(const std::string& target_name) {
    std::vector<KeyringItem> found;
    SecretService* service = open_service();
    if (service == nullptr) {
        return found;
    }
    // The table has no free functions and only borrows its strings, so `target_name` must outlive
    // it. The casts merely satisfy the pointer type.
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("target"),
                        const_cast<char*>(target_name.c_str()));
    GError* error = nullptr;
    // SEARCH_ALL is needed to get more than one match. Without the unlock flag, locked items are
    // listed as they are and no prompt appears; the null schema leaves the match to the attribute
    // alone.
    GList* items = secret_service_search_sync(service, nullptr, attributes, SECRET_SEARCH_ALL,
                                              nullptr, &error);
    g_clear_error(&error);
    for (GList* at = items; at != nullptr; at = at->next) {
        auto* item = static_cast<SecretItem*>(at->data);
        KeyringItem entry;
        // Borrowed from the proxy, hence copied into the entry before the items are released.
        entry.path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(item));
        gchar* label = secret_item_get_label(item);
        entry.label = label != nullptr ? label : "";
        g_free(label);
        entry.locked = secret_item_get_locked(item) != FALSE;
        GHashTable* item_attributes = secret_item_get_attributes(item);
        GHashTableIter iter;
        gpointer key = nullptr;
        gpointer value = nullptr;
        g_hash_table_iter_init(&iter, item_attributes);
        while (g_hash_table_iter_next(&iter, &key, &value)) {
            entry.attributes[static_cast<const char*>(key)] = static_cast<const char*>(value);
        }
        g_hash_table_unref(item_attributes);
        found.push_back(std::move(entry));
    }
    // Drops the list together with the reference held on each item.
    g_list_free_full(items, g_object_unref);
    g_hash_table_unref(attributes);
    g_object_unref(service);
    return found;
}

bool place_item(const std::string& target_name, const std::string& secret,
                const std::map<std::string, std::string>& extra, const std::string& collection,
                PlantedSchema planted) {
    SecretService* service = open_service();
    if (service == nullptr) {
        return false;
    }
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("target"),
                        const_cast<char*>(target_name.c_str()));
    g_hash_table_insert(attributes, const_cast<char*>("user"), const_cast<char*>("admin"));
    // Bound by reference on purpose: the table keeps pointers into these strings, and copies would
    // be gone after each round. An extra named "target" or "user" would replace the value set
    // above.
    for (const auto& [key, value] : extra) {
        g_hash_table_insert(attributes, const_cast<char*>(key.c_str()),
                            const_cast<char*>(value.c_str()));
    }
    // Our schema's name, so that the item is found where ours would be.
    const SecretSchema schema = {"com.tovin.quillbrook.Credential",
                                 SECRET_SCHEMA_NONE,
                                 {{"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"origin", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};
    // The length is passed along, so empty secrets and bytes that are not UTF-8 are stored exactly
    // as given.
    SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()),
                                          "application/octet-stream");
    GError* error = nullptr;
    gboolean stored = FALSE;
    if (planted == PlantedSchema::Ours) {
        // The schema variant adds the "xdg:schema" attribute. Storing into a collection that
        // already holds an item with the same attributes updates that item, so a test that wants
        // two copies must vary the attributes or the collection.
        stored =
            secret_password_storev_binary_sync(&schema, attributes, collection.c_str(),
                                               "placed by another program", value, nullptr, &error);
    } else {
        // Without a schema no "xdg:schema" attribute is added, as with `secret-tool store`.
        stored = secret_service_store_sync(service, nullptr, attributes, collection.c_str(),
                                           "placed by another program", value, nullptr, &error);
    }
    g_clear_error(&error);
    secret_value_unref(value);
    g_hash_table_unref(attributes);
    g_object_unref(service);
    return stored != FALSE;
}

// Names the collection by its object path in gnome-keyring.
bool lock_login_collection() {
    return lock_collection("/org/freedesktop/secrets/collection/login");
}

std::optional<std::string> create_collection(const std::string& label) {
    SecretService* service = open_service();
    if (service == nullptr) {
        return std::nullopt;
    }
    // The daemon's own call for a collection with a given password; the standard one always
    // asks for the password through a prompt, which no one answers on the test's bus.
    const char password[] = "second";
    // The size without the terminating zero, which is not part of the password.
    SecretValue* value = secret_value_new(password, sizeof password - 1, "text/plain");
    // Returned as a floating reference, which the call's parameters take over; it needs no release
    // here.
    GVariant* secret = secret_service_encode_dbus_secret(service, value);
    secret_value_unref(value);
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Collection.Label",
                          g_variant_new_string(label.c_str()));
    GError* error = nullptr;
    // Waits at most 5000 ms, so a daemon that does not answer gives nothing instead of a hang.
    GVariant* reply = g_dbus_connection_call_sync(
        g_dbus_proxy_get_connection(G_DBUS_PROXY(service)), "org.freedesktop.secrets",
        "/org/freedesktop/secrets", "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
        "CreateWithMasterPassword", g_variant_new("(a{sv}@(oayays))", &properties, secret),
        G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    g_clear_error(&error);
    g_object_unref(service);
    if (reply == nullptr) {
        return std::nullopt;
    }
    const gchar* path = nullptr;
    // `&o` lends a pointer into the reply, so the path is copied before the reply is released.
    g_variant_get(reply, "(&o)", &path);
    std::string created = path;
    g_variant_unref(reply);
    return created;
}

bool lock_collection(const std::string& path) {
    SecretService* service = open_service();
    if (service == nullptr) {
        return false;
    }
    const gchar* paths[] = {path.c_str(), nullptr};
    gchar** locked = nullptr;
    GError* error = nullptr;
    const gint count =
        secret_service_lock_dbus_paths_sync(service, paths, nullptr, &locked, &error);
    g_clear_error(&error);
    g_strfreev(locked);
    g_object_unref(service);
    // One path was asked for, so only a count of one means that it was locked.
    return count == 1;
}

}  // namespace qb::testing
