/*
 * Implements a text label with inline editing, the field it edits in, a number formatter, a
 * caption view and a separator. Releasing a click on an editable label opens a field over it;
 * confirming that field runs onEdit, which passes the trimmed text through setString, and so
 * through the formatter, before the edit action runs and the field closes. The setters here
 * compare with the stored value first and ask for a repaint only on a change. The label and the
 * line leave their drawing to the current theme and stay blank without one, while the caption view
 * paints itself.
 */
#include "ui/CustomLabel.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "ui/ColorManager.h"
#include "ui/UIFonts.h"
#include "ui/UIThemeManager.h"

namespace prasket {

QString NumberFormatter::format(const QString& text) const
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value)) return QString();
    return QString::number(value, 'f', decimals_);
}

CustomTextField* CustomTextField::openInlineEditor(QWidget* parent, const QRect& frame, const QString& text,
                                                   std::function<void()> confirm)
{
    auto* field = new CustomTextField(text, parent);
    field->setGeometry(frame);
    field->setFont(interfaceFont(QStringLiteral("Lucida Grande"), 10));
    field->setFrame(false);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The parent is the context of the connection, so confirm is no longer called once the parent
    // is gone.
    QObject::connect(field, &QLineEdit::returnPressed, parent, std::move(confirm));
    field->show();
    field->setFocus(Qt::OtherFocusReason);
    return field;
}

void CustomTextField::focusOutEvent(QFocusEvent* event)
{
    if (_resignFirstResponderAction) _resignFirstResponderAction->performActionWithObject(this);
    QLineEdit::focusOutEvent(event);
}

CustomLabel::CustomLabel(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
}

void CustomLabel::setString(const QString& text)
{
    const QString formatted = _editFormatter && !text.isNull() ? _editFormatter->format(text) : text;
    // QString treats a null and an empty string as equal, so the null state is compared
    // separately.
    if (formatted == _text && formatted.isNull() == _text.isNull()) return;
    _text = formatted;
    update();
}

void CustomLabel::doEditAction()
{
    if (_editAction) _editAction->performActionWithObject(this);
}

void CustomLabel::openEditView()
{
    // Closing first keeps a second call from leaving two fields over the label.
    closeEditView();
    _isEditing = true;
    _editField = CustomTextField::openInlineEditor(this, rect(), _text, [this] { onEdit(); });
}

void CustomLabel::onEdit()
{
    if (_editField) {
        const QString text = _editField->text().trimmed();
        // A blank entry leaves the old text in place and does not run the edit action.
        if (!text.isEmpty()) {
            setString(text);
            update();
            doEditAction();
        }
    }
    closeEditView();
}

void CustomLabel::onFocusDidChange()
{
    if (_isEditing) closeEditView();
}

void CustomLabel::closeEditView()
{
    _isEditing = false;
    // This can run from inside the field's own returnPressed signal, so the field must outlive the
    // call; deleting it directly would destroy the sender while it is still emitting.
    if (_editField) _editField->deleteLater();
    _editField = nullptr;
}

void CustomLabel::mousePressEvent(QMouseEvent* event)
{
    // QWidget's handler would pass the press on to the parent. Skipping it leaves the event
    // accepted, so the label gets the release that opens the editor.
    if (_isEditing) QWidget::mousePressEvent(event);
}

void CustomLabel::mouseMoveEvent(QMouseEvent* event)
{
    if (_isEditing) QWidget::mouseMoveEvent(event);
}

// A click opens the editor on release.
void CustomLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (_isEditing) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (_isEditable) openEditView();
}

void CustomLabel::setEnabled(bool enabled)
{
    if (enabled == _enabled) return;
    _enabled = enabled;
    update();
}

void CustomLabel::setTextColor(std::optional<QColor> color)
{
    if (color == _textColor) return;
    _textColor = color;
    update();
}

void CustomLabel::setTextAlignment(uint32_t alignment)
{
    if (alignment == _textAlignment) return;
    _textAlignment = alignment;
    update();
}

void CustomLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (UITheme* theme = UIThemeManager::theme()) theme->drawLabel(painter, *this);
}

CustomTextView::CustomTextView(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
}

void CustomTextView::setText(const QString& text)
{
    if (text == _theText) return;
    _theText = text;
    update();
}

void CustomTextView::setOrientation(uint32_t orientation)
{
    if (orientation == _orientation) return;
    _orientation = orientation;
    update();
}

void CustomTextView::paintEvent(QPaintEvent*)
{
    if (_theText.isEmpty()) return;
    QPainter painter(this);
    if (_orientation != 0) {
        // Turned text, read from bottom to top, left-aligned and clipped to the view.
        painter.setFont(interfaceFont(QStringLiteral("Lucida Grande"), 9));
        painter.setPen(ColorManager::getColor(3));
        // With the origin at the bottom left and a turn of -90 degrees, x runs up the view and y
        // runs to the right, so the text rectangle is height() long and width() deep. The point
        // (10, 0) lands at (0, height() - 10).
        painter.translate(0, height());
        painter.rotate(-90);
        painter.drawText(QRectF(0, 0, height(), width()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         _theText);
        return;
    }
    const QFont font = ColorManager::defaultFontOfSize(9);
    const QString text = _theText.toUpper();
    const QFontMetricsF metrics(font);
    // Truncated to whole pixels: a text 41 wide in a view 100 wide starts at 29, not 29.5. A text
    // wider than the view starts at a negative x and is cut at both ends.
    const double x = std::trunc(width() / 2.0 - metrics.horizontalAdvance(text) / 2);
    const double y = std::trunc(height() / 2.0 - metrics.height() / 2);
    painter.setFont(font);
    painter.setPen(ColorManager::getColor(16));
    painter.drawText(QPointF(x, y + metrics.ascent()), text);
}

CustomLine::CustomLine(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
}

void CustomLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (UITheme* theme = UIThemeManager::theme()) theme->drawLine(painter, *this);
}

}  // namespace prasket
