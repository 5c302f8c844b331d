// The per-user preferences store. Values registered at start live in memory only and apply
// where the user has stored nothing; values the user stores are kept in
// ~/.config/Prasket/Prasket.conf (QSettings, INI) and always win, across restarts.
// Values are kept as text and read through typed readers that parse it the way the
// original store did ("YES"/"NO", whole numbers, reals); data values are raw bytes.
// The typed setters write text too ("YES"/"NO", whole numbers, the shortest text that reads
// back as the same real). A four-character code the user stores is written as its decimal
// text and reads back as text after a restart: read codes with integerForKey.
// Observers replace bindings: they are told the key of every change a setter makes.
//
// Threads: readers and setters may be called from any thread (one mutex guards the
// registered values, the user's values and the observer list); observers run on the
// thread that made the change, after the lock is released (so an observer removed while a
// change is being announced may still hear that one change).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class QSettings;

namespace prasket::platform {

class UserDefaults {
public:
    // A registered or stored value: text (most keys), an unsigned 32-bit number (the two
    // four-character codes), or raw bytes (archived values).
    using Value = std::variant<std::string, uint32_t, std::vector<uint8_t>>;
    using Observer = std::function<void(const std::string& key)>;

    // The store of this user, at its standard file ($XDG_CONFIG_HOME/Prasket/Prasket.conf),
    // which is fixed at the first call. Created on first use; the file on the first write.
    static UserDefaults& standardUserDefaults();

    // A store over the given INI file (tests, and the launcher's own domain).
    explicit UserDefaults(const std::string& settingsFilePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // Adds to the registration domain (memory only, never written to the file).
    void registerDefaults(const std::map<std::string, Value>& defaults);

    // The user's value, else the registered one; nothing when neither exists. The typed
    // readers answer "", NO, 0 or no bytes when there is no value or it does not read as one.
    std::optional<Value> objectForKey(const std::string& key) const;
    std::string stringForKey(const std::string& key) const;
    bool boolForKey(const std::string& key) const;
    long integerForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    float floatForKey(const std::string& key) const;
    std::vector<uint8_t> dataForKey(const std::string& key) const;

    // Store a user value (written to the file at once) and tell the observers.
    void setObject(const Value& value, const std::string& forKey);
    void setString(const std::string& value, const std::string& forKey);
    void setBool(bool value, const std::string& forKey);
    void setInteger(long value, const std::string& forKey);
    void setDouble(double value, const std::string& forKey);
    void setFloat(float value, const std::string& forKey);
    // Forget the user's value, so that the registered one applies again.
    void removeObjectForKey(const std::string& key);
    // Writes pending changes; false when the file could not be written. A store that cannot be
    // written is reported as a failed save (saveFailed) when it starts failing.
    bool synchronize();
    // The messages about values found in the file that this store never writes and removed
    // at opening; empty afterwards. Start-up logs them with the other corrected preferences.
    std::vector<std::string> takeIgnoredValueMessages();

    int addObserver(Observer observer);
    void removeObserver(int token);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace prasket::platform
