/*
 * Copies the picture and text overlay state from the model into the renderer, then puts that
 * renderer into the frame; the presets and size passed in are not used.
 */
#include "app/OverlayFrameAdapter.h"

#include "overlays/OverlayRenderer.h"

namespace prasket {

OverlayFrameAdapter::OverlayFrameAdapter() : overlayRenderer(std::make_shared<OverlayRenderer>()) {}

OverlayFrameAdapter::~OverlayFrameAdapter() = default;

void OverlayFrameAdapter::takeOverlayState(const std::array<std::shared_ptr<Preset>, 4>&, Size, OverlayFrame& frame)
{
    // Must come first: the attributes and the count tested below are read from this snapshot.
    model.imageSnapshot(image);
    overlayRenderer->updatedGraphicsAttributes(&image.attributes);
    if (overlayRenderer->needsNewGraphic(image.imageCount)) overlayRenderer->setGraphicPath(model.imagePath());

    model.textSnapshot(text);
    overlayRenderer->updatedTextAttributes(&text.attributes);
    if (overlayRenderer->needsNewText(text.textCount)) overlayRenderer->setText(model.text());
    if (overlayRenderer->needsNewFont(text.fontCount)) overlayRenderer->setFont(model.font());

    frame.overlayRenderer = overlayRenderer;
}

}  // namespace prasket
