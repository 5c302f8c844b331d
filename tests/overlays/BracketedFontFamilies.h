// The installed font families that Qt lists with their foundry ("C059 [urw]"): it does so for a
// family that more than one foundry makes, as when a font set is installed in two formats.
#pragma once

#include <QFontDatabase>
#include <QString>
#include <QStringList>

namespace prasket::test {

inline QStringList bracketedFontFamilies()
{
    QStringList families;
    for (const QString& family : QFontDatabase::families())
        if (family.contains(QLatin1String(" [")) && family.endsWith(QLatin1Char(']'))) families << family;
    return families;
}

// The family without its foundry: "C059" for "C059 [urw]".
inline QString withoutFoundry(const QString& family)
{
    return family.left(family.indexOf(QLatin1String(" [")));
}

}  // namespace prasket::test
