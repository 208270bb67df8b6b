// Direct access to the Secret Service of the test's private session, playing "another
// program": it places, lists and locks items without going through our store.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qb::testing {

struct KeyringItem {
    std::string path;
    std::string label;
    std::map<std::string, std::string> attributes;
    bool locked = false;
};

// Every item that carries the attribute target = `target_name`, of any schema.
std::vector<KeyringItem> items_under(const std::string& target_name);

// Which schema name a planted item carries: ours, or none at all (as `secret-tool store` and
// other programs write items).
enum class PlantedSchema { Ours, None };

// Stores `secret` under the attributes target and user = "admin" plus `extra`, in `collection`
// (an alias such as "default" or "session"). False when the service refuses.
bool place_item(const std::string& target_name, const std::string& secret,
                const std::map<std::string, std::string>& extra = {},
                const std::string& collection = "default",
                PlantedSchema schema = PlantedSchema::Ours);

// Locks the login collection without a prompt.
bool lock_login_collection();

// A second collection labelled `label`, made with a password of the test's own so that no prompt
// is needed, unlocked; its object path, or nothing when the service refuses.
std::optional<std::string> create_collection(const std::string& label);
// Locks the collection at `path` without a prompt.
bool lock_collection(const std::string& path);

}  // namespace qb::testing
