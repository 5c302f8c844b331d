#include "platform/UserDefaults.h"

#include "platform/CLocaleNumber.h"
#include "platform/FileWriting.h"
#include "platform/StandardPaths.h"

#include <QByteArray>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include <unistd.h>
#include <fstream>
#include <iostream>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <utility>

namespace prasket::platform {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

size_t skipSpaces(const std::string& text, size_t at)
{
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    return at;
}

// Lenient truth of a text: leading blanks are skipped; "Y", "y", "T" or "t" first, or a
// number whose first significant digit is not zero, is true. So "YES", "true", "1" and
// "-3" are true; "NO", "0", "0.5" and "" are false.
bool boolFromText(const std::string& text)
{
    size_t at = skipSpaces(text, 0);
    if (at == text.size()) return false;
    const char first = text[at];
    if (first == 'Y' || first == 'y' || first == 'T' || first == 't') return true;
    if (first == '+' || first == '-') ++at;
    while (at < text.size() && text[at] == '0')
        ++at;
    return at < text.size() && text[at] >= '1' && text[at] <= '9';
}

// The leading whole number of a text ("12.9" is 12, "-4px" is -4, "x" is 0), saturated at
// the limits of long rather than wrapping.
long integerFromText(const std::string& text)
{
    size_t at = skipSpaces(text, 0);
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    long value = 0;
    for (; at < text.size() && isDigit(text[at]); ++at) {
        const int digit = text[at] - '0';
        if (!negative && value > (LONG_MAX - digit) / 10) return LONG_MAX;
        if (negative && value < (LONG_MIN + digit) / 10) return LONG_MIN;
        value = value * 10 + (negative ? -digit : digit);
    }
    return value;
}

// The leading decimal number of a text ("2.5e3", ".5", "-1."), or 0 when it does not begin
// with one. The user's locale must not change how a stored "0.5" reads, and words like
// "nan" or hexadecimal numbers are not numbers here, so the decimal prefix is picked out
// first and only that is parsed, in the C locale.
double doubleFromText(const std::string& text)
{
    const size_t start = skipSpaces(text, 0);
    size_t at = start;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    size_t digits = 0;
    for (; at < text.size() && isDigit(text[at]); ++at)
        ++digits;
    if (at < text.size() && text[at] == '.') {
        for (++at; at < text.size() && isDigit(text[at]); ++at)
            ++digits;
    }
    if (digits == 0) return 0.0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        size_t exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
        if (exponent < text.size() && isDigit(text[exponent])) {
            at = exponent;
            while (at < text.size() && isDigit(text[at]))
                ++at;
        }
    }
    const std::string number = text.substr(start, at - start);
    return strtodC(number.c_str());
}

template <typename Number>
std::string shortestText(Number value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// What the INI file holds for a value. A four-character code is kept as its decimal text, so
// after a restart it reads back as text; the typed readers treat both alike.
QVariant toStored(const UserDefaults::Value& value)
{
    if (const auto* text = std::get_if<std::string>(&value)) return QString::fromStdString(*text);
    if (const auto* code = std::get_if<uint32_t>(&value)) return QString::number(*code);
    const auto& bytes = std::get<std::vector<uint8_t>>(value);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

UserDefaults::Value fromStored(const QVariant& stored)
{
    if (stored.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = stored.toByteArray();
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    // A hand-edited text with an unquoted comma reads back as a list; it was meant as text.
    if (stored.typeId() == QMetaType::QStringList) return stored.toStringList().join(", ").toStdString();
    return stored.toString().toStdString();
}

// Values this store never writes but Qt would decode ("@Variant(...)" and "@DateTime(...)" from
// a binary stream, which a damaged or hand-edited file could make ask for any amount of memory;
// "@Rect(...)", "@Point(...)", "@Size(...)" into types no preference has, which would read as
// empty). Such lines are taken out of the file before Qt reads it.
bool isForeignEncodedValue(const std::string& line)
{
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return false;
    size_t at = line.find_first_not_of(" \t\"", equals + 1);
    if (at == std::string::npos) return false;
    for (const std::string_view form : {"@Variant(", "@DateTime(", "@Rect(", "@Point(", "@Size("})
        if (line.compare(at, form.size(), form) == 0) return true;
    return false;
}

// Removes those lines; one message for each.
std::vector<std::string> removeForeignEncodedValues(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string kept, line;
    std::vector<std::string> messages;
    while (std::getline(in, line)) {
        if (isForeignEncodedValue(line)) {
            const size_t equals = line.find('=');
            messages.push_back("The preference " + line.substr(0, equals) + " in " + path + " holds \"" +
                               line.substr(equals + 1, 60) + "\", a value Prasket does not write; it was removed.");
            continue;
        }
        kept += line;
        if (!in.eof()) kept += '\n';
    }
    if (!messages.empty()) writeFileAtomically(path, kept);
    return messages;
}

// Why the preferences file cannot be saved: its folder's problem, else the file's own.
std::string saveProblem(const std::string& path)
{
    const size_t slash = path.rfind('/');
    std::string problem = folderWriteProblem(slash == std::string::npos ? "." : path.substr(0, slash));
    if (problem.empty() && ::access(path.c_str(), W_OK) != 0 && errno != ENOENT) problem = std::strerror(errno);
    return problem.empty() ? "the file cannot be written" : problem;
}

}  // namespace

struct UserDefaults::Impl {
    explicit Impl(const std::string& path)
        : path(path),
          ignoredValues(removeForeignEncodedValues(path)),
          settings(QString::fromStdString(path), QSettings::IniFormat)
    {
    }

    // Writes the values out; a failure is reported as a failed save (mutex held).
    void syncLocked()
    {
        settings.sync();
        const bool failed = settings.status() != QSettings::NoError;
        // Said when saving starts to fail, not at every change of a dragged control.
        if (failed && !failing) saveFailed(path, saveProblem(path));
        failing = failed;
    }

    std::optional<Value> lookup(const std::string& key)
    {
        std::lock_guard lock(mutex);
        const QVariant stored = settings.value(QString::fromStdString(key));
        if (stored.isValid()) return fromStored(stored);
        const auto registered = registeredValues.find(key);
        if (registered != registeredValues.end()) return registered->second;
        return std::nullopt;
    }

    // Calls the observers outside the lock, so that they may read or change defaults.
    void notify(const std::string& key)
    {
        std::vector<Observer> toCall;
        {
            std::lock_guard lock(mutex);
            for (const auto& [token, observer] : observers)
                toCall.push_back(observer);
        }
        for (const auto& observer : toCall)
            observer(key);
    }

    std::string path;
    std::vector<std::string> ignoredValues;  // taken by takeIgnoredValueMessages
    bool failing = false;                    // the last save failed
    std::mutex mutex;
    QSettings settings;                               // the user's values
    std::map<std::string, Value> registeredValues;    // never written to the file
    std::vector<std::pair<int, Observer>> observers;  // in the order they were added
    int nextObserverToken = 1;
};

UserDefaults& UserDefaults::standardUserDefaults()
{
    static UserDefaults standard(QStandardPaths::writableLocation(QStandardPaths::ConfigLocation).toStdString() +
                                 "/Prasket/Prasket.conf");
    return standard;
}

UserDefaults::UserDefaults(const std::string& settingsFilePath) : impl_(std::make_unique<Impl>(settingsFilePath)) {}

UserDefaults::~UserDefaults() = default;

void UserDefaults::registerDefaults(const std::map<std::string, Value>& defaults)
{
    std::lock_guard lock(impl_->mutex);
    for (const auto& [key, value] : defaults)
        impl_->registeredValues.insert_or_assign(key, value);
}

std::optional<UserDefaults::Value> UserDefaults::objectForKey(const std::string& key) const
{
    return impl_->lookup(key);
}

std::string UserDefaults::stringForKey(const std::string& key) const
{
    const auto value = impl_->lookup(key);
    if (!value) return {};
    if (const auto* text = std::get_if<std::string>(&*value)) return *text;
    if (const auto* code = std::get_if<uint32_t>(&*value)) return std::to_string(*code);
    return {};
}

bool UserDefaults::boolForKey(const std::string& key) const
{
    const auto value = impl_->lookup(key);
    if (!value) return false;
    if (const auto* text = std::get_if<std::string>(&*value)) return boolFromText(*text);
    if (const auto* code = std::get_if<uint32_t>(&*value)) return *code != 0;
    return false;
}

long UserDefaults::integerForKey(const std::string& key) const
{
    const auto value = impl_->lookup(key);
    if (!value) return 0;
    if (const auto* text = std::get_if<std::string>(&*value)) return integerFromText(*text);
    if (const auto* code = std::get_if<uint32_t>(&*value)) return static_cast<long>(*code);
    return 0;
}

double UserDefaults::doubleForKey(const std::string& key) const
{
    const auto value = impl_->lookup(key);
    if (!value) return 0.0;
    if (const auto* text = std::get_if<std::string>(&*value)) return doubleFromText(*text);
    if (const auto* code = std::get_if<uint32_t>(&*value)) return static_cast<double>(*code);
    return 0.0;
}

float UserDefaults::floatForKey(const std::string& key) const
{
    return static_cast<float>(doubleForKey(key));
}

std::vector<uint8_t> UserDefaults::dataForKey(const std::string& key) const
{
    const auto value = impl_->lookup(key);
    if (!value) return {};
    if (const auto* bytes = std::get_if<std::vector<uint8_t>>(&*value)) return *bytes;
    return {};
}

void UserDefaults::setObject(const Value& value, const std::string& forKey)
{
    {
        std::lock_guard lock(impl_->mutex);
        impl_->settings.setValue(QString::fromStdString(forKey), toStored(value));
        impl_->syncLocked();
    }
    impl_->notify(forKey);
}

void UserDefaults::setString(const std::string& value, const std::string& forKey)
{
    setObject(value, forKey);
}

void UserDefaults::setBool(bool value, const std::string& forKey)
{
    setObject(std::string(value ? "YES" : "NO"), forKey);
}

void UserDefaults::setInteger(long value, const std::string& forKey)
{
    setObject(std::to_string(value), forKey);
}

void UserDefaults::setDouble(double value, const std::string& forKey)
{
    setObject(shortestText(value), forKey);
}

// The float's own shortest text, so that 0.1f is stored as "0.1" and reads back as 0.1.
void UserDefaults::setFloat(float value, const std::string& forKey)
{
    setObject(shortestText(value), forKey);
}

void UserDefaults::removeObjectForKey(const std::string& key)
{
    {
        std::lock_guard lock(impl_->mutex);
        impl_->settings.remove(QString::fromStdString(key));
        impl_->syncLocked();
    }
    impl_->notify(key);
}

bool UserDefaults::synchronize()
{
    std::lock_guard lock(impl_->mutex);
    impl_->syncLocked();
    return impl_->settings.status() == QSettings::NoError;
}

std::vector<std::string> UserDefaults::takeIgnoredValueMessages()
{
    std::lock_guard lock(impl_->mutex);
    return std::exchange(impl_->ignoredValues, {});
}

int UserDefaults::addObserver(Observer observer)
{
    std::lock_guard lock(impl_->mutex);
    const int token = impl_->nextObserverToken++;
    impl_->observers.emplace_back(token, std::move(observer));
    return token;
}

void UserDefaults::removeObserver(int token)
{
    std::lock_guard lock(impl_->mutex);
    std::erase_if(impl_->observers, [token](const auto& entry) { return entry.first == token; });
}

}  // namespace prasket::platform
