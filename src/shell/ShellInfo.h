// The info window's fields: the measured frame and refresh rates, the output's size, the
// pipeline size after the output arithmetic, the previews' size, the video memory, and per deck the media
// buffer's frame counters and the media's size. Each field is written only
// when its text changes, so a window showing the same values is not redrawn.
//
// Main thread only.
#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace prasket::shell {

struct InfoFields {
    explicit InfoFields(QWidget& window);

    // Sets the field's text when it differs.
    static void updateInfoDisplay(QLabel* field, const QString& text);

    QLabel* frameRate = nullptr;
    QLabel* refreshRate = nullptr;
    QLabel* outputSize = nullptr;
    QLabel* adjustedOutputSize = nullptr;
    QLabel* previewSize = nullptr;
    QLabel* videoMemory = nullptr;  // "N/A" or "<n> MB", set once at launch
    // Per deck (A, B): the media buffer's frame counters and the media's size.
    QLabel* framesBuffered[2] = {};
    QLabel* framesForward[2] = {};
    QLabel* framesBackward[2] = {};
    QLabel* mediaSize[2] = {};
};

}  // namespace prasket::shell
