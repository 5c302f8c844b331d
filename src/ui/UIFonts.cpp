#include "ui/UIFonts.h"

#include <cmath>

namespace prasket {

QFont interfaceFont(const QString& name, double size)
{
    QFont font(name == "Lucida Grande" ? QStringLiteral("DejaVu Sans") : QStringLiteral("Liberation Sans"));
    font.setBold(name.endsWith("-Bold"));
    // QFont takes whole pixels; a fractional size keeps its nearest whole pixel size.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

}  // namespace prasket
