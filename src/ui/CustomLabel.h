// CustomLabel: a theme-drawn one-line text label (captions and read-outs of the panels). Its
// owner may make it editable: a click opens an inline field over it, and a confirmed,
// non-empty text (trimmed) becomes its text and runs its edit action. An optional number
// formatter normalises every text it is given. A null string is "no text" and draws nothing.
//
// CustomTextField: the text field of inline editors; it can report losing the keyboard focus.
// CustomTextView: a small upper-case caption centred in its bounds (the mapping window).
// CustomLine: a theme-drawn separator.
//
// Main thread only.
#pragma once

#include <QColor>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/ActionObject.h"

namespace prasket {

// Reads a number from a text and writes it back with a fixed number of decimals; a text it
// cannot read gives no text.
class NumberFormatter {
public:
    explicit NumberFormatter(int decimals) : decimals_(decimals) {}
    QString format(const QString& text) const;
    int decimals() const { return decimals_; }

private:
    int decimals_;
};

class CustomTextField : public QLineEdit {
public:
    using Action = std::shared_ptr<const ActionObject<CustomTextField>>;
    using QLineEdit::QLineEdit;

    // An inline editor over `frame` of `parent` holding `text`, in the editors' font and
    // without a frame, with the keyboard focus; `confirm` runs when the user confirms it.
    static CustomTextField* openInlineEditor(QWidget* parent, const QRect& frame, const QString& text,
                                             std::function<void()> confirm);
    // Performed with the field when it loses the keyboard focus, before the field's own
    // handling.
    void setFirstResponderAction(Action action) { _resignFirstResponderAction = std::move(action); }

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    Action _resignFirstResponderAction;
};

class CustomLabel : public QWidget {
public:
    using Action = std::shared_ptr<const ActionObject<CustomLabel>>;

    explicit CustomLabel(const QRect& frame, QWidget* parent = nullptr);

    void setString(const QString& text);
    const QString& string() const { return _text; }
    void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    // No colour lets the theme choose by the enabled state.
    void setTextColor(std::optional<QColor> color);
    const std::optional<QColor>& textColor() const { return _textColor; }
    // 0 left, 1 right, 2 centred.
    void setTextAlignment(uint32_t alignment);
    uint32_t textAlignment() const { return _textAlignment; }
    void setEditable(bool editable) { _isEditable = editable; }
    bool isEditable() const { return _isEditable; }
    void setEditAction(Action action) { _editAction = std::move(action); }
    // Applied to every text set from now on, and to confirmed edits.
    void setEditFormatter(std::optional<NumberFormatter> formatter) { _editFormatter = formatter; }

    bool isEditing() const { return _isEditing; }
    CustomTextField* editField() const { return _editField; }
    void openEditView();
    // The editor's confirmation.
    void onEdit();
    // While editing, closes the editor without applying it.
    void onFocusDidChange();
    void closeEditView();
    void doEditAction();
    QRectF bounds() const { return QRectF(0, 0, width(), height()); }
    static constexpr bool isFlipped() { return false; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
    std::optional<QColor> _textColor;
    uint32_t _textAlignment = 2;
    bool _enabled = true;
    bool _isEditable = false;
    bool _isEditing = false;
    QPointer<CustomTextField> _editField;
    Action _editAction;
    std::optional<NumberFormatter> _editFormatter;
};

class CustomTextView : public QWidget {
public:
    explicit CustomTextView(const QRect& frame, QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return _theText; }
    // 0 horizontal; any other value turns the text by 90 degrees.
    void setOrientation(uint32_t orientation);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    uint32_t _orientation = 0;
    QString _theText;
};

class CustomLine : public QWidget {
public:
    explicit CustomLine(const QRect& frame, QWidget* parent = nullptr);
    QRectF bounds() const { return QRectF(0, 0, width(), height()); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace prasket
