#include "ui/UIFonts.h"

#include <cmath>

namespace prasket {

QFont interfaceFont(const QString& name, double size)
{
    const bool bold = name.endsWith(QStringLiteral("-Bold"));
    const QString family = bold ? name.chopped(5) : name;
    QFont font(family == QStringLiteral("Lucida Grande") ? QStringLiteral("DejaVu Sans")
               : family == QStringLiteral("Menlo")       ? QStringLiteral("DejaVu Sans Mono")
                                                         : QStringLiteral("Liberation Sans"));
    font.setBold(bold);
    // QFont takes whole pixels; a fractional size keeps its nearest whole pixel size.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

}  // namespace prasket
