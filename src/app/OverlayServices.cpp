#include "app/OverlayServices.h"

#include "media/PIPVideoInput.h"
#include "app/OverlayPresetView.h"
#include "overlays/OverlayEffectUnits.h"
#include "overlays/OverlayRenderer.h"
#include "render/OverlayChangeEvents.h"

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

void OverlayServices::takeOverlayState(const std::array<std::shared_ptr<Preset>, 4>& presets, Size, OverlayFrame& frame)
{
    applyPresets(presets);
    model.imageSnapshot(image);
    overlayRenderer->updatedGraphicsAttributes(&image.attributes);
    if (overlayRenderer->needsNewGraphic(image.imageCount)) overlayRenderer->setGraphicPath(model.imagePath());

    model.textSnapshot(text);
    overlayRenderer->updatedTextAttributes(&text.attributes);
    if (overlayRenderer->needsNewText(text.textCount)) overlayRenderer->setText(model.text());
    if (overlayRenderer->needsNewFont(text.fontCount)) overlayRenderer->setFont(model.font());

    frame.overlayRenderer = overlayRenderer;
    if (frame.wantsRecordedSnapshots) addRecordedSnapshots(frame);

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

// New objects every frame: the recorder keeps what it is handed and drops the repeats itself.
void OverlayServices::addRecordedSnapshots(OverlayFrame& frame)
{
    auto textAttributes = std::make_shared<TextOverlayAttributes>();
    textAttributes->copyFromTextOverlayAttributes(text.attributes);
    auto imageAttributes = std::make_shared<GraphicOverlayAttributes>();
    imageAttributes->copyFromGraphicOverlayAttributes(image.attributes);
    auto textChange = std::make_shared<TextChangeEvent>();
    textChange->setTextString(model.text());
    textChange->setFontString(model.font());
    auto imageChange = std::make_shared<GraphicChangeEvent>();
    imageChange->setGraphicPath(model.imagePath());
    auto compositionChange = std::make_shared<QuartzCompositionOverlayChangeEvent>();
    compositionChange->setQuartzCompositionPath(model.compositionPath());
    frame.recordedSnapshots.insert(frame.recordedSnapshots.end(),
                                   {imageChange, imageAttributes, textChange, textAttributes, compositionChange});
}

// A triggered preset edits the model as the overlays window would, so the window, the state
// files and the next snapshots all follow it. The picture and composition paths go through the
// model too: it is safe from any thread, and the renderer reloads only when the path changed.
// The camera overlay has nothing to draw into yet, so its presets change nothing.
void OverlayServices::applyPresets(const std::array<std::shared_ptr<Preset>, 4>& presets)
{
    const OverlayEffectUtils& effects = OverlayEffectUtils::shared();
    if (auto* view = dynamic_cast<TextOverlayPresetView*>(presets[0].get())) {
        const presets::PresetTextOverlay& preset = *view->stored;
        model.setText(preset._text);
        model.setFont(preset._font);
        model.setTextPosition(preset._x, preset._y);
        model.setTextHeight(preset._height);
        model.setTextOpacity(preset._opacity);
        model.setTextColour(preset._red, preset._green, preset._blue);
        model.setTextEffect(effects.getTagForTitle(preset._effect.id), preset._effect.value);
    }
    if (auto* view = dynamic_cast<ImageOverlayPresetView*>(presets[1].get())) {
        const presets::PresetImageOverlay& preset = *view->stored;
        model.setImagePath(preset._imagePath);
        model.setImagePosition(preset._x, preset._y);
        model.setImageScale(preset._height);
        model.setImageOpacity(preset._opacity);
        model.setImageEffect(effects.getTagForTitle(preset._effect.id), preset._effect.value);
    }
    if (auto* view = dynamic_cast<QCOverlayPresetView*>(presets[2].get()))
        model.setCompositionPath(view->stored->_path);
}

}  // namespace prasket
