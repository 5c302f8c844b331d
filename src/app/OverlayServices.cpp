#include "app/OverlayServices.h"

#include "overlays/OverlayRenderer.h"

namespace prasket {

OverlayServices::OverlayServices(const std::string& settingsFolder)
    : overlayRenderer(std::make_shared<OverlayRenderer>())
{
    if (settingsFolder.empty()) return;
    files = std::make_unique<OverlayStateFiles>(settingsFolder);
    files->load(model);
}

OverlayServices::~OverlayServices() = default;

void OverlayServices::pollTick()
{
    if (files) files->saveChangedSources(model);
}

void OverlayServices::save()
{
    if (!files) return;
    files->saveChangedSources(model);
    files->saveEffectSettings(model);
}

void OverlayServices::takeOverlayState(const std::array<std::shared_ptr<Preset>, 4>&, Size, OverlayFrame& frame)
{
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
