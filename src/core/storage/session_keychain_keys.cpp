#include "core/storage/session_keychain_keys.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vardek {

namespace {

// Filled while the program's top-level constants are constructed; a function-local static so
// that it exists before the first of them.
std::vector<const SessionKeychainKeys *> &registry()
{
    static std::vector<const SessionKeychainKeys *> entries;
    return entries;
}

} // namespace

SessionKeychainKeys::SessionKeychainKeys(const char *name, std::initializer_list<const char *> keys) : name_(name)
{
    for (const char *key : keys) {
        keys_ << QString::fromLatin1(key);
    }
    registry().push_back(this);
}

SessionKeychainKeys::~SessionKeychainKeys()
{
    auto &entries = registry();
    entries.erase(std::remove(entries.begin(), entries.end(), this), entries.end());
}

QStringList SessionKeychainKeys::all()
{
    std::vector<const SessionKeychainKeys *> entries = registry();
    std::stable_sort(entries.begin(), entries.end(), [](const SessionKeychainKeys *a, const SessionKeychainKeys *b) {
        return std::strcmp(a->name(), b->name()) < 0;
    });
    QStringList keys;
    for (const SessionKeychainKeys *entry : entries) {
        keys << entry->keys();
    }
    return keys;
}

} // namespace vardek
