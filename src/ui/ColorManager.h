// ColorManager: the table of the 32 interface colours the program's own views draw with
// (window and box backgrounds, title bars, control faces, frames and marks, the curve editor,
// previews, unavailable items), each at a fixed index, 24 of them named. The table starts
// with built-in defaults; the user's colour file "colors.xml" can replace any named colour.
// The process-wide instance serves every panel through the static getColor(); a theme may
// keep a private instance that holds only the defaults.
//
// ColorManagerImporter reads a colour file. Colours read before a parse error stay stored,
// so a damaged file still applies what it got right; the application's own file is then read
// over it.
//
// Main thread only; no lock.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QPainter;

namespace prasket {

using ColorID = uint32_t;

constexpr ColorID kColorCount = 32;
// What a name lookup answers when no colour has that name; every setter ignores it.
constexpr ColorID kNoColorID = 32;

class ColorManager {
public:
    // All slots hold the built-in defaults.
    ColorManager();

    void setDefaultColors();
    // Exact, case-sensitive comparison with the 24 names; kNoColorID when none matches.
    static ColorID getColorIDForName(const QString& name);
    // Ignored for an index above 31.
    void setColor(const QColor& color, ColorID index);
    void clearColor(ColorID index);
    // The colour in the slot; nothing above 31 or for an empty slot.
    std::optional<QColor> colorForID(ColorID index) const;
    std::optional<QColor> getColorForID(ColorID index) const { return colorForID(index); }
    // Makes the slot's colour the painter's fill and stroke colour; nothing without a colour.
    void setColor(QPainter& painter, ColorID index) const;

    // The process-wide table, created on first use, when it reads the user's colors.xml and,
    // when that is missing or damaged, the application's own.
    static ColorManager& sharedColorManager();
    // The shared table's colour; pure red for an index above 31 or an empty slot, so that a
    // missing colour shows at once.
    static QColor getColor(ColorID index);
    static void setColorFromShared(QPainter& painter, ColorID index);

    static constexpr double defaultFontSize() { return 10.0; }
    static QFont defaultFontOfSize(double size);
    static QFont defaultBoldFontOfSize(double size);

private:
    std::array<std::optional<QColor>, kColorCount> _colorArray;
};

class ColorManagerImporter {
public:
    // Reads a colour file into the shared table. True when the file exists and parsed without
    // error. A missing file answers false quietly; a parse error is logged.
    static bool importColorDefinitions(const std::string& path);
    // The same into a given table.
    static bool importColorDefinitions(const std::string& path, ColorManager& into);
    // The user's file, and the application's file only when the user's is missing or damaged
    // (over what the damaged file stored).
    static void importUserAndApplicationFiles(const std::string& userFile, const std::string& applicationFile,
                                              ColorManager& into);
};

}  // namespace prasket
