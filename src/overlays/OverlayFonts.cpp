#include "overlays/OverlayFonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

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
            font.setFamily(family);
            font.setStyleName(known);
            return font;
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

}  // namespace prasket
