#include "overlays/OverlayFonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TYPE1_TABLES_H

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

namespace prasket {

namespace {

// The font database reads a bracketed name as "Family [foundry]" and ignores what follows the
// "]", so "C059 [urw] Bold" would pass for a family and lose its style: a bracketed name is a
// family only when nothing follows its "]".
bool isFamily(const QString& name)
{
    if (name.contains(QLatin1Char('[')) && !name.endsWith(QLatin1Char(']'))) return false;
    return QFontDatabase::hasFamily(name);
}

// A face's file as fontconfig lists it: the path and the face's index in it.
using FaceFile = std::pair<std::string, int>;

struct PatternRelease {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct ObjectSetRelease {
    void operator()(FcObjectSet* objects) const { FcObjectSetDestroy(objects); }
};
struct FontSetRelease {
    void operator()(FcFontSet* fonts) const { FcFontSetDestroy(fonts); }
};
struct LibraryRelease {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceRelease {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

// The first file fontconfig lists for a family, its foundry when Qt named one, and either the
// face's style name or, for a face without one, its slant.
std::optional<FaceFile> listedFaceFile(const QString& family, const QString& foundry, const QString& style, int slant)
{
    const std::unique_ptr<FcPattern, PatternRelease> pattern(FcPatternCreate());
    if (!pattern) return std::nullopt;
    const auto addString = [&](const char* object, const QString& value) {
        const QByteArray utf8 = value.toUtf8();
        FcPatternAddString(pattern.get(), object, reinterpret_cast<const FcChar8*>(utf8.constData()));
    };
    addString(FC_FAMILY, family);
    if (!foundry.isEmpty()) addString(FC_FOUNDRY, foundry);
    if (!style.isEmpty())
        addString(FC_STYLE, style);
    else
        FcPatternAddInteger(pattern.get(), FC_SLANT, slant);
    const std::unique_ptr<FcObjectSet, ObjectSetRelease> objects(
        FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FOUNDRY, nullptr));
    // The current configuration as it is: given none, fontconfig would first look whether the font
    // folders changed, and this runs on the render thread.
    const std::unique_ptr<FcFontSet, FontSetRelease> fonts(
        FcFontList(FcConfigGetCurrent(), pattern.get(), objects.get()));
    if (!fonts) return std::nullopt;
    // Fontconfig matches foundries without regard to case and blanks, and Qt tells "URW " from
    // "urw" (an OpenType and a Type 1 set): a file of the very foundry comes first.
    const QByteArray wantedFoundry = foundry.toUtf8();
    std::optional<FaceFile> found;
    for (int index = 0; index < fonts->nfont; ++index) {
        FcChar8* file = nullptr;
        FcChar8* itsFoundry = nullptr;
        int face = 0;
        if (FcPatternGetString(fonts->fonts[index], FC_FILE, 0, &file) != FcResultMatch) continue;
        FcPatternGetInteger(fonts->fonts[index], FC_INDEX, 0, &face);
        const bool sameFoundry = FcPatternGetString(fonts->fonts[index], FC_FOUNDRY, 0, &itsFoundry) == FcResultMatch &&
                                 wantedFoundry == reinterpret_cast<const char*>(itsFoundry);
        if (sameFoundry || foundry.isEmpty()) return FaceFile{reinterpret_cast<const char*>(file), face};
        if (!found) found = FaceFile{reinterpret_cast<const char*>(file), face};
    }
    return found;
}

// The file of the face a font is drawn with. Qt names a family that several foundries make
// "Family [foundry]", the foundry as fontconfig spells it.
std::optional<FaceFile> drawnFaceFile(const QFont& font)
{
    const QFontInfo drawn(font);
    QString family = drawn.family();
    QString foundry;
    const qsizetype bracket = family.lastIndexOf(QLatin1String(" ["));
    if (bracket > 0 && family.endsWith(QLatin1Char(']'))) {
        foundry = family.mid(bracket + 2, family.size() - bracket - 3);
        family.truncate(bracket);
    }
    const int slant = drawn.style() == QFont::StyleItalic    ? FC_SLANT_ITALIC
                      : drawn.style() == QFont::StyleOblique ? FC_SLANT_OBLIQUE
                                                             : FC_SLANT_ROMAN;
    if (!drawn.styleName().isEmpty())
        if (std::optional<FaceFile> file = listedFaceFile(family, foundry, drawn.styleName(), slant)) return file;
    return listedFaceFile(family, foundry, QString(), slant);
}

// A Type 1 font's "/ItalicAngle" to its fraction ("-15.5"), from the clear text before its
// "eexec" (a PFB file's first segment), where its font info lies; none when it is not there.
std::optional<double> type1ItalicAngle(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string head(64 * 1024, '\0');
    file.read(head.data(), std::streamsize(head.size()));
    head.resize(size_t(std::max<std::streamsize>(0, file.gcount())));
    if (head.size() >= 6 && uint8_t(head[0]) == 0x80 && head[1] == 1) {
        const size_t length = size_t(uint8_t(head[2])) | size_t(uint8_t(head[3])) << 8 |
                              size_t(uint8_t(head[4])) << 16 | size_t(uint8_t(head[5])) << 24;
        head = head.substr(6, std::min(length, head.size() - 6));
    }
    head.resize(std::min(head.size(), head.find("eexec")));
    constexpr std::string_view key = "/ItalicAngle";
    const size_t at = head.find(key);
    if (at == std::string::npos) return std::nullopt;
    const char* begin = head.data() + at + key.size();
    const char* end = head.data() + head.size();
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    double angle = 0.0;
    if (std::from_chars(begin, end, angle).ec != std::errc()) return std::nullopt;
    return angle;
}

// What a face declares: OpenType and TrueType faces in their "post" table (16.16 fixed), Type 1
// and CFF faces in their font info, which FreeType gives in whole degrees; a Type 1 file's own
// text gives the fraction, taken when it agrees with FreeType's whole degrees.
double declaredItalicAngle(FT_Face face, const std::string& path)
{
    if (FT_IS_SFNT(face)) {
        const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
        return post ? double(post->italicAngle) / 65536.0 : 0.0;
    }
    PS_FontInfoRec info;
    if (FT_Get_PS_Font_Info(face, &info) != 0) return 0.0;
    const std::optional<double> written = type1ItalicAngle(path);
    if (written && std::trunc(*written) == double(info.italic_angle)) return *written;
    return double(info.italic_angle);
}

double italicAngleOfFile(const FaceFile& file)
{
    FT_Library opened = nullptr;
    if (FT_Init_FreeType(&opened) != 0) return 0.0;
    const std::unique_ptr<FT_LibraryRec_, LibraryRelease> library(opened);
    FT_Face face = nullptr;
    if (FT_New_Face(library.get(), file.first.c_str(), file.second, &face) != 0) return 0.0;
    const std::unique_ptr<FT_FaceRec_, FaceRelease> owned(face);
    return declaredItalicAngle(face, file.first);
}

}  // namespace

std::optional<QFont> installedOverlayFont(const std::string& name)
{
    const QString wanted = QString::fromStdString(name).trimmed();
    if (wanted.isEmpty()) return std::nullopt;
    QFont font;
    if (isFamily(wanted)) {
        font.setFamily(wanted);
        return font;
    }
    // Family names hold spaces too: every split from the right is tried.
    for (qsizetype space = wanted.lastIndexOf(QLatin1Char(' ')); space > 0;
         space = wanted.lastIndexOf(QLatin1Char(' '), space - 1)) {
        const QString family = wanted.left(space);
        const QString style = wanted.mid(space + 1);
        if (!isFamily(family)) continue;
        for (const QString& known : QFontDatabase::styles(family)) {
            if (known.compare(style, Qt::CaseInsensitive) != 0) continue;
            // A family without its foundry may have its faces split across foundries ("Nimbus
            // Sans": the regular from one, the italic from another). A style name alone lets the
            // matcher settle on the foundry of the regular face and draw that; the database's
            // face for the family and style also carries the weight and slant, which lead the
            // matcher to the foundry that makes the face.
            return QFontDatabase::font(family, known, font.pointSize());
        }
    }
    return std::nullopt;
}

QFont overlayFont(const std::string& name)
{
    return installedOverlayFont(name).value_or(QFont());
}

QFont listedOverlayFace(const QFont& font)
{
    const QFontInfo drawn(font);
    QFont face(drawn.family());
    face.setStyleName(drawn.styleName());
    return face;
}

bool overlayFontNameIsUsable(const std::string& name)
{
    if (QString::fromStdString(name).trimmed().isEmpty()) return true;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return true;
    return installedOverlayFont(name).has_value();
}

std::string overlayFontName(const QFont& font)
{
    const QString family = font.family();
    QString style = font.styleName();
    if (style.isEmpty()) style = QFontDatabase::styleString(font);
    // A style the family does not list would make a name that no font has.
    if (style.isEmpty() || !QFontDatabase::styles(family).contains(style, Qt::CaseInsensitive))
        return family.toStdString();
    return (family + QLatin1Char(' ') + style).toStdString();
}

double overlayFontItalicAngle(const QFont& font)
{
    const std::optional<FaceFile> file = drawnFaceFile(font);
    if (!file) return 0.0;
    // Text is laid out again at every edit; its font's file is read only the first time.
    static std::mutex cacheLock;
    static std::map<FaceFile, double> angles;
    const std::lock_guard<std::mutex> hold(cacheLock);
    const auto known = angles.find(*file);
    if (known != angles.end()) return known->second;
    return angles.emplace(*file, italicAngleOfFile(*file)).first->second;
}

}  // namespace prasket
