#include "app/OverlayServices.h"

#include "media/PIPVideoInput.h"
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

void OverlayServices::setPIPVideoInput(std::shared_ptr<PIPVideoInput> input)
{
    if (input == pipInput) return;
    if (input && files) {
        if (const auto settings = files->loadPIPVideoInputSettings()) {
            input->refreshDeviceList();
            input->setDeviceByTitle(settings->deviceName);
            if (settings->quality) input->setQuality(*settings->quality);
        }
    }
    if (!input && pipInput && files) {
        PIPVideoInputSettings settings;
        settings.deviceName = pipInput->selectedDeviceTitle();
        settings.quality = pipInput->quality();
        files->savePIPVideoInputSettings(settings);
    }
    pipInput = std::move(input);
}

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

    if (pipInput) {
        const OverlayStateModel::VideoInputSnapshot video = model.videoInput();
        pipInput->setEnabled(video.enabled);
        if (video.enabled && pipInput->areImagesAvailableNow()) {
            pipInput->prepareFrames(1);
            pipData.input = pipInput.get();
            pipData.offsetX = 2.0 * video.x - 1.0;
            pipData.offsetY = 2.0 * video.y - 1.0;
            pipData.scale = video.scale;
            pipData.opacity = video.opacity * pipInput->fadeOpacity();
            frame.pip = &pipData;
        }
    }
}

}  // namespace prasket
