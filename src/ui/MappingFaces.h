// MiniFX and MixerFXMiniFX: the faces of the small effect-mapping buttons, a row editor of the
// FX sequencer and a binding button of the mixer FX. The kit holds only what the themes draw
// them from (title, editing state, and for the mixer binding its direction type and whether it
// has an effect); the panels derive the editors from them and answer these accessors from the
// records they edit.
//
// Both views are not flipped (y up). Main thread only.
#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>

namespace prasket {

class MiniFX : public QWidget {
public:
    explicit MiniFX(const QRect& frame, QWidget* parent = nullptr);

    // The row's title; empty without a row.
    virtual QString title() const { return {}; }
    // The editing pop-up is open.
    virtual bool isEditing() const { return false; }

    QRectF bounds() const { return QRectF(0, 0, width(), height()); }
    static constexpr bool isFlipped() { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

class MixerFXMiniFX : public QWidget {
public:
    // Direction types: a counter-clockwise binding, and a clockwise or FX binding.
    static constexpr int kTypeCCW = 1;
    static constexpr int kTypeCW = 2;

    explicit MixerFXMiniFX(const QRect& frame, QWidget* parent = nullptr);

    virtual QString title() const { return {}; }
    virtual bool isEditing() const { return false; }
    virtual bool hasActiveMapping() const { return false; }
    int type() const { return _type; }
    // A changed type redraws.
    void setType(int type);

    QRectF bounds() const { return QRectF(0, 0, width(), height()); }
    static constexpr bool isFlipped() { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _type = 0;
};

}  // namespace prasket
