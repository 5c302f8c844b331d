/*
 * Turns Qt's screen list into readable titles and maps a list index back to its screen. A QScreen
 * is first copied into a plain ScreenDescription, from which the title and the fallback hash are
 * computed without asking Qt again. Titles and lookups both read the current list, so an index
 * stays good only until screens are added or removed.
 */
#include "platform/Screens.h"

#include "platform/TextUtils.h"

#include <QGuiApplication>
#include <QScreen>

#include <cctype>
#include <cstdio>

namespace prasket::platform {
namespace {

std::uint32_t fnv1a(const std::string& text)
{
    // Bytes are taken as unsigned because a sign-extended one, from UTF-8 text say, would flip the
    // upper bits of the hash. The product wraps modulo 2^32.
    std::uint32_t hash = 2166136261u;
    for (const unsigned char byte : text) {
        hash ^= byte;
        hash *= 16777619u;
    }
    return hash;
}


bool startsWithIgnoringCase(const std::string& text, const std::string& prefix)
{
    if (prefix.size() > text.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

}  // namespace

ScreenDescription describeScreen(const QScreen& screen)
{
    ScreenDescription description;
    description.name = screen.name().toStdString();
    description.manufacturer = screen.manufacturer().toStdString();
    description.model = screen.model().toStdString();
    description.x = screen.geometry().x();
    description.y = screen.geometry().y();
    return description;
}

std::uint32_t displayNumber(const ScreenDescription& screen)
{
    if (!screen.name.empty()) return fnv1a(screen.name);
    // A screen at 1920, 0 hashes "@1920,0"; the comma keeps 1, 23 apart from 12, 3.
    return fnv1a("@" + std::to_string(screen.x) + "," + std::to_string(screen.y));
}

std::uint32_t displayNumber(const QScreen& screen)
{
    return displayNumber(describeScreen(screen));
}

std::string screenTitle(const ScreenDescription& screen)
{
    // The model alone is what a display calls itself; the maker is added unless the model
    // already begins with it ("DELL U2415" from "Dell Inc.", "DELL U2415" stays as it is).
    const std::string model = trimmed(screen.model);
    const std::string manufacturer = trimmed(screen.manufacturer);
    if (!model.empty()) {
        // Only the first word is compared, so an ending such as "Inc." does not prevent a match;
        // without a space, npos makes substr take the whole name.
        const std::string firstWord = manufacturer.substr(0, manufacturer.find(' '));
        if (manufacturer.empty() || startsWithIgnoringCase(model, firstWord)) return model;
        return manufacturer + " " + model;
    }
    // The longest text needs 27 bytes: 17 before the number, 8 hex digits, the bracket and the
    // terminator.
    char title[40];
    std::snprintf(title, sizeof title, "Unknown Display (%08x)", displayNumber(screen));
    return title;
}

std::string getScreenString(const QScreen* screen)
{
    return screen ? screenTitle(describeScreen(*screen)) : std::string();
}

std::vector<std::string> outputScreenTitles()
{
    std::vector<std::string> titles;
    for (const QScreen* screen : QGuiApplication::screens())
        titles.push_back(getScreenString(screen));
    return titles;
}

QScreen* outputScreenAt(int index)
{
    // Qt owns the screens and deletes one that is disconnected, so the pointer returned is not for
    // keeping.
    const QList<QScreen*> screens = QGuiApplication::screens();
    return index >= 0 && index < screens.size() ? screens.at(index) : nullptr;
}

}  // namespace prasket::platform
