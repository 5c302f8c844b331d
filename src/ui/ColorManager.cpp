/*
 * Holds a fixed table of interface colours, fills it with built-in defaults and lets XML files
 * replace the named ones. The shared table is built on first use: defaults first, then the user's
 * file, then the application's file if the user's could not be read completely. The importer feeds
 * XML tokens to ColorFileReader, which collects one colour at a time and stores it through the
 * name lookup and setColor. Bad indexes are dropped by the setters, so a file may hold unknown
 * names without disturbing the table.
 */
#include "ui/ColorManager.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QXmlStreamReader>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "core/DebugLogger.h"
#include "platform/StandardPaths.h"
#include "ui/UIFonts.h"

namespace prasket {

namespace {

// An entry's position in kDefaults is its ColorID, and its name is the key looked up for colour
// files.
struct DefaultColor {
    const char* name;  // nullptr: the slot cannot be set from a colour file
    double red, green, blue;
};

constexpr double grey(double white)
{
    return white;
}

#define PRASKET_GREY(name, white)                   \
    {                                               \
        name, grey(white), grey(white), grey(white) \
    }
// The order is the numbering: Background is 0 and ControlHighlight is 10, so an insertion shifts
// every later ID. A missing entry would still compile and leave an unnamed black slot at the end.
constexpr DefaultColor kDefaults[kColorCount] = {
    PRASKET_GREY("Background", 42.0 / 255),
    PRASKET_GREY("BoxBackground", 88.0 / 255),
    PRASKET_GREY("TitleBar", 81.0 / 255),
    PRASKET_GREY("TitleBarText", 1.0),
    PRASKET_GREY("TitleControlBackground", 0.75),
    PRASKET_GREY("TitleControlInner", 0.25),
    PRASKET_GREY("ControlBackground", 32.0 / 255),
    PRASKET_GREY("ControlBackgroundAlternate", 44.0 / 255),
    {"ControlBackgroundHighlight", 0.0, 0.5, 1.0},
    PRASKET_GREY("ControlBackgroundDisabled", 66.0 / 255),
    {"ControlHighlight", 0.0, 0.5, 1.0},
    PRASKET_GREY("ControlFrame", 0.3),
    PRASKET_GREY("ControlFrameHighlight", 0.85),
    PRASKET_GREY(nullptr, 0.4),
    PRASKET_GREY(nullptr, 0.1),
    PRASKET_GREY("ControlInner", 1.0),
    PRASKET_GREY("ControlInnerHighlight", 0.95),
    PRASKET_GREY("ControlInnerOff", 0.75),
    PRASKET_GREY("ControlInnerDisabled", 0.4),
    PRASKET_GREY("ControlKnob", 139.0 / 255),
    PRASKET_GREY("MappingGrid", 0.3),
    PRASKET_GREY("MappingLine", 0.85),
    PRASKET_GREY("MappingKnob", 0.85),
    PRASKET_GREY(nullptr, 0.9),
    PRASKET_GREY(nullptr, 0.3),
    PRASKET_GREY(nullptr, 0.25),
    PRASKET_GREY(nullptr, 0.1),
    PRASKET_GREY(nullptr, 0.4),
    PRASKET_GREY(nullptr, 0.15),
    {"Unavailable", 0.75, 0.0, 0.0},
    PRASKET_GREY("PreviewFrame", 0.3),
    PRASKET_GREY("PreviewBackground", 1.0),
};
#undef PRASKET_GREY

// A decimal number after leading white space; text that does not start with one reads as 0.
// Values are not clamped: a file may hold any number.
double readValue(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    // std::from_chars accepts neither leading white space nor a plus sign, so both are skipped by
    // hand. It ignores the locale and stops at the first character that does not fit: " +0.5x"
    // reads as 0.5 and "0,5" as 0. A number out of range also gives 0.
    while (begin != end && std::isspace(static_cast<unsigned char>(*begin)))
        ++begin;
    if (begin != end && *begin == '+') ++begin;
    double value = 0.0;
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    return result.ec == std::errc() ? value : 0.0;
}

// The reader's state for one file. The order of elements inside a `color` is free: the colour
// is stored when its element ends, with whatever name and components were read by then.
class ColorFileReader {
public:
    explicit ColorFileReader(ColorManager& into) : colors_(into) {}

    void startElement(QStringView name)
    {
        if (name == u"color") {
            // Every colour starts afresh, so an omitted component is 0 and an omitted alpha means
            // opaque.
            _name.reset();
            _red = _green = _blue = 0.0;
            _alpha = 1.0;
            return;  // the collected text is kept
        }
        if (name == u"name") _name.reset();
        // Drops the indentation collected since the previous tag, which would otherwise become
        // part of a name and keep it from matching.
        _data.clear();
    }

    // Appends, because the parser may deliver one element's text in several pieces, for example
    // around a CDATA section.
    void characters(QStringView text) { _data.append(text); }

    void endElement(QStringView name)
    {
        if (name == u"colors") return;
        if (name == u"color") {
            // Components outside 0..1 are kept (as extended RGB); an alpha outside them cannot
            // be held by a colour and is clamped rather than making the colour invalid.
            if (_name) {
                // An unknown name yields kNoColorID, which setColor ignores. When a name occurs
                // twice, the later colour wins.
                colors_.setColor(QColor::fromRgbF(_red, _green, _blue, std::clamp(_alpha, 0.0, 1.0)),
                                 ColorManager::getColorIDForName(*_name));
            }
            _name.reset();
            return;
        }
        if (name == u"name") {
            // Taken without trimming, so white space inside the element makes the name unknown.
            _name = _data;
        } else if (name == u"white") {
            // Sets all three components, so its place among them matters: white 0.5 followed by
            // red 1 gives (1, 0.5, 0.5), while the reverse order gives 0.5 for all.
            _red = _green = _blue = readValue(_data);
        } else if (name == u"red") {
            _red = readValue(_data);
        } else if (name == u"green") {
            _green = readValue(_data);
        } else if (name == u"blue") {
            _blue = readValue(_data);
        } else if (name == u"alpha") {
            _alpha = readValue(_data);
        }
        _data.clear();
    }

private:
    ColorManager& colors_;
    double _red = 0.0, _green = 0.0, _blue = 0.0, _alpha = 1.0;
    std::optional<QString> _name;
    QString _data;
};

}  // namespace

ColorManager::ColorManager()
{
    setDefaultColors();
}

// Overwrites every slot, including those that were cleared or set from a file.
void ColorManager::setDefaultColors()
{
    for (ColorID index = 0; index < kColorCount; ++index) {
        const DefaultColor& entry = kDefaults[index];
        setColor(QColor::fromRgbF(entry.red, entry.green, entry.blue, 1.0), index);
    }
}

ColorID ColorManager::getColorIDForName(const QString& name)
{
    for (ColorID index = 0; index < kColorCount; ++index) {
        // Slots without a name are skipped before the comparison, so no text in a file can reach
        // them.
        if (kDefaults[index].name && name == QLatin1String(kDefaults[index].name)) return index;
    }
    return kNoColorID;
}

void ColorManager::setColor(const QColor& color, ColorID index)
{
    if (index < kColorCount) _colorArray[index] = color;
}

// Leaves the slot empty instead of restoring its default; getColor() then answers red for it in
// the shared table.
void ColorManager::clearColor(ColorID index)
{
    if (index < kColorCount) _colorArray[index].reset();
}

std::optional<QColor> ColorManager::colorForID(ColorID index) const
{
    if (index >= kColorCount) return std::nullopt;
    return _colorArray[index];
}

void ColorManager::setColor(QPainter& painter, ColorID index) const
{
    const std::optional<QColor> color = colorForID(index);
    // The painter keeps its previous pen and brush, unlike setColorFromShared, which falls back to
    // red.
    if (!color) return;
    painter.setPen(*color);
    painter.setBrush(*color);
}

ColorManager& ColorManager::sharedColorManager()
{
    // Starts as a null pointer and is filled before the import, so a nested call during the import
    // finds the table instead of starting a second one. The check has no lock and relies on a
    // single calling thread.
    static std::unique_ptr<ColorManager> shared;
    if (!shared) {
        // Registered before the files are read, so that the reader's stores reach it.
        shared = std::make_unique<ColorManager>();
        ColorManagerImporter::importUserAndApplicationFiles(platform::settingsFolder() + "/colors.xml",
                                                            platform::resourcesFolder() + "/colors.xml", *shared);
    }
    return *shared;
}

QColor ColorManager::getColor(ColorID index)
{
    // Both an index out of range and an empty slot arrive here as nullopt, so one fallback covers
    // them.
    return sharedColorManager().colorForID(index).value_or(QColor(255, 0, 0));
}

void ColorManager::setColorFromShared(QPainter& painter, ColorID index)
{
    const QColor color = getColor(index);
    painter.setPen(color);
    painter.setBrush(color);
}

QFont ColorManager::defaultFontOfSize(double size)
{
    return interfaceFont(QStringLiteral("Helvetica"), size);
}

QFont ColorManager::defaultBoldFontOfSize(double size)
{
    return interfaceFont(QStringLiteral("Helvetica-Bold"), size);
}

bool ColorManagerImporter::importColorDefinitions(const std::string& path)
{
    // If this is the first use of the shared table, the startup files are read before this one, so
    // the colours from `path` win.
    return importColorDefinitions(path, ColorManager::sharedColorManager());
}

void ColorManagerImporter::importUserAndApplicationFiles(const std::string& userFile,
                                                         const std::string& applicationFile, ColorManager& into)
{
    // For a damaged user file, colours stored before the error survive only where the
    // application's file does not set the same name.
    if (!importColorDefinitions(userFile, into)) importColorDefinitions(applicationFile, into);
}

bool ColorManagerImporter::importColorDefinitions(const std::string& path, ColorManager& into)
{
    const QString filePath = QString::fromStdString(path);
    // Also turns away directories. This and a failed open answer false without logging.
    if (!QFileInfo(filePath).isFile()) return false;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) return false;

    ColorFileReader reader(into);
    QXmlStreamReader xml(&file);
    // atEnd() also becomes true after a parse error, so the loop ends there and hasError() below
    // tells the two cases apart. The name and text views belong to the parser and are used up
    // before the next readNext().
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
            case QXmlStreamReader::StartElement:
                reader.startElement(xml.name());
                break;
            case QXmlStreamReader::Characters:
                reader.characters(xml.text());
                break;
            case QXmlStreamReader::EndElement:
                reader.endElement(xml.name());
                break;
            default:
                break;
        }
    }
    // Colours whose end tag was read before the error are already in the table and are not rolled
    // back.
    if (!xml.hasError()) return true;
    DebugLogger::logMessage(std::string("Failed to parse color XML file."));
    DebugLogger::logMessage(QStringLiteral("%1 (line %2, column %3)")
                                .arg(xml.errorString())
                                .arg(xml.lineNumber())
                                .arg(xml.columnNumber())
                                .toStdString());
    return false;
}

}  // namespace prasket
