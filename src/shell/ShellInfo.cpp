/*
 * Fills the given window with a form of labels that the window owns, and keeps plain pointers to
 * them, which hold only as long as the window lives.
 */
#include "shell/ShellInfo.h"

#include <QFormLayout>
#include <QLabel>
#include <QWidget>

namespace prasket::shell {

InfoFields::InfoFields(QWidget& window)
{
    auto* layout = new QFormLayout(&window);
    auto field = [&](const char* title) {
        // The dash shows until a first value is written.
        auto* label = new QLabel("-", &window);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addRow(title, label);
        return label;
    };
    frameRate = field("Frame Rate:");
    refreshRate = field("Refresh Rate:");
    outputSize = field("Output:");
    adjustedOutputSize = field("Pipeline:");
    previewSize = field("Preview:");
    videoMemory = field("Video Memory:");
    videoMemory->setText("N/A");
    for (int deck = 0; deck < 2; ++deck) {
        const QString name = deck == 0 ? "A" : "B";
        // The text behind qPrintable lasts until the full call ends, long enough for addRow to
        // copy it into a QString.
        framesBuffered[deck] = field(qPrintable("Deck " + name + " Buffered:"));
        framesForward[deck] = field(qPrintable("Deck " + name + " Forward:"));
        framesBackward[deck] = field(qPrintable("Deck " + name + " Backward:"));
        mediaSize[deck] = field(qPrintable("Deck " + name + " Media:"));
    }
    window.resize(240, 310);
}

void InfoFields::updateInfoDisplay(QLabel* field, const QString& text)
{
    // A null field is ignored.
    if (field && field->text() != text) field->setText(text);
}

}  // namespace prasket::shell
