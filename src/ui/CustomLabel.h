// CustomLabel: a theme-drawn one-line text label (captions and read-outs of the panels), and
// CustomLine, a theme-drawn separator. A null string is "no text" and draws nothing.
//
// Main thread only.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace prasket {

class CustomLabel : public QWidget {
public:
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
    QRectF bounds() const { return QRectF(0, 0, width(), height()); }
    static constexpr bool isFlipped() { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
    std::optional<QColor> _textColor;
    uint32_t _textAlignment = 2;
    bool _enabled = true;
    bool _isEditable = false;
};

class CustomLine : public QWidget {
public:
    explicit CustomLine(const QRect& frame, QWidget* parent = nullptr);
    QRectF bounds() const { return QRectF(0, 0, width(), height()); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace prasket
