/*
 * Runs the overlays over the video: text, picture, composition, border fill and camera picture.
 * One model holds the state that the window, the state files and triggered presets work on. For
 * each frame, takeOverlayState applies presets to the model, snapshots it into members, passes
 * changes to the renderer and points the frame at the results. The poll keeps the window and files
 * in step with the model, and save() writes what remains.
 */
#include "app/OverlayServices.h"

#include "app/OverlayPresetView.h"
#include "composition/CompositionSource.h"
#include "effects/EdgeEffects.h"
#include "effects/BlendModeNames.h"
#include "media/PIPVideoInput.h"
#include "overlays/OverlayEffectUnits.h"
#include "overlays/OverlayRenderer.h"
#include "panels/overlays/NSOverlaysWindowController.h"
#include "ui/PanelWindow.h"
#include "platform/UserDefaults.h"
#include "render/OverlayChangeEvents.h"

namespace prasket {

OverlayServices::OverlayServices(const std::string& settingsFolder)
    : overlayRenderer(std::make_shared<OverlayRenderer>())
{
    // The maker captures this object, so it may run only while the object exists. When the created
    // source is missing or not a CompositionSource, the cast gives null, which is stored as well,
    // and the renderer receives no overlay.
    overlayRenderer->setCompositionMaker([this](const std::string& path, Size size) {
        auto source = std::dynamic_pointer_cast<CompositionSource>(CompositionSource::create(path, nullptr, size, 0));
        compositionSource = source;
        // The overlay face shares the source's lifetime.
        return source ? std::shared_ptr<RenderCompositionOverlay>(source, source->overlay()) : nullptr;
    });
    // Without a folder, files stays null: nothing is loaded here, and the later saves test for it
    // and are skipped.
    if (settingsFolder.empty()) return;
    files = std::make_unique<OverlayStateFiles>(settingsFolder);
    files->load(model);
}

OverlayServices::~OverlayServices() = default;

void OverlayServices::setPIPVideoInput(std::shared_ptr<PIPVideoInput> input)
{
    // Passing the current input again must not reload its saved device and quality over the
    // present choice.
    if (input == pipInput) return;
    // The cameras present now, so that a choice by name finds them.
    if (input) input->refreshDeviceList();
    if (input && files) {
        if (const auto settings = files->loadPIPVideoInputSettings()) {
            input->setDeviceByTitle(settings->deviceName);
            // Quality is optional in the saved settings; when it is absent the input keeps the one
            // it has.
            if (settings->quality) input->setQuality(*settings->quality);
        }
    }
    // Settings are written only when the input is taken away, not when one input replaces another.
    // This has to happen before the move below, while pipInput still refers to the old input.
    if (!input && pipInput && files) {
        PIPVideoInputSettings settings;
        settings.deviceName = pipInput->selectedDeviceTitle();
        settings.quality = pipInput->quality();
        files->savePIPVideoInputSettings(settings);
    }
    pipInput = std::move(input);
    // The member is passed because the parameter has been moved from.
    if (overlaysWindow) overlaysWindow->setPIPVideoInput(pipInput);
}

QWidget* OverlayServices::createWindow(ControlManager* controls)
{
    // The window is made once; on later calls the controls argument is ignored.
    if (overlaysWindow) return overlaysWindow->window();
    controlManager = controls;
    const EdgeEffectUtils& edgeEffects = EdgeEffectUtils::sharedEdgeEffectUtils();
    NSOverlaysWindowController::EdgeEffectItems items;
    for (const int32_t tag : edgeEffects.allTags())
        items.emplace_back(edgeEffects.getTitleForTag(tag).value_or(""), tag);
    overlaysWindow =
        std::make_unique<NSOverlaysWindowController>(model, platform::UserDefaults::standardUserDefaults(), items);
    if (controlManager) overlaysWindow->registerWithControlManager(*controlManager);
    // An input set before the window existed could not be passed on by setPIPVideoInput, so it is
    // handed over here.
    overlaysWindow->setPIPVideoInput(pipInput);
    return overlaysWindow->window();
}

void OverlayServices::setPIPVideoInputDeviceName(const std::string& name, int quality)
{
    // Without an input the request is dropped, not kept for an input set later.
    if (!pipInput) return;
    // Cameras come and go while the program runs: the name is looked up among those present now.
    pipInput->refreshDeviceList();
    pipInput->setDeviceByTitle(name);
    pipInput->setQuality(quality);
    if (overlaysWindow) overlaysWindow->updateVideoInputDeviceSelect();
}

std::string OverlayServices::pipVideoInputDeviceName() const
{
    return pipInput ? pipInput->selectedDeviceTitle() : std::string();
}

int OverlayServices::pipVideoInputQuality() const
{
    // A result of 0 is also what a missing input gives, so it does not prove that an input exists.
    return pipInput ? pipInput->quality() : 0;
}

void OverlayServices::pollTick()
{
    if (overlaysWindow) {
        if (controlManager) overlaysWindow->updateControlDefinitions(*controlManager);
        overlaysWindow->updateGUI();
    }
    if (files) files->saveChangedSources(model);
    if (pipInput) pipInput->deviceWasDisconnected();
}

void OverlayServices::openGLDealloc()
{
    // No path means the composition is let go, as for an emptied path in takeOverlayState; the
    // size is left empty because nothing is loaded.
    overlayRenderer->setQuartzCompositionOverlayPath(std::nullopt, nullptr, nullptr, {});
}

void OverlayServices::save()
{
    if (overlaysWindow) overlaysWindow->saveWindowState();
    // The window state above is saved even when there is no settings folder.
    if (!files) return;
    files->saveChangedSources(model);
    // Effect settings are written only here, whereas changed sources are also saved on each poll
    // tick.
    files->saveEffectSettings(model);
}

void OverlayServices::takeOverlayState(const std::array<std::shared_ptr<Preset>, 4>& presets, Size pipelineSize,
                                       OverlayFrame& frame)
{
    // Presets go into the model before the snapshots, so a triggered preset already shows in this
    // frame.
    applyPresets(presets);
    model.imageSnapshot(image);
    overlayRenderer->updatedGraphicsAttributes(&image.attributes);
    if (overlayRenderer->needsNewGraphic(image.imageCount)) overlayRenderer->setGraphicPath(model.imagePath());

    model.textSnapshot(text);
    overlayRenderer->updatedTextAttributes(&text.attributes);
    if (overlayRenderer->needsNewText(text.textCount)) overlayRenderer->setText(model.text());
    if (overlayRenderer->needsNewFont(text.fontCount)) overlayRenderer->setFont(model.font());

    model.compositionSnapshot(composition);
    overlayRenderer->updatedQuartzCompositionAttributes(&composition.attributes);
    if (overlayRenderer->needsNewQuartzComposition(composition.compositionCount)) {
        // An emptied path releases the composition rather than trying to load nothing.
        const std::string path = model.compositionPath();
        overlayRenderer->setQuartzCompositionOverlayPath(path.empty() ? std::nullopt : std::optional(path), nullptr,
                                                         nullptr, pipelineSize);
    }

    model.borderFillSnapshot(*borderFill);
    frame.borderFill = borderFill;
    // The frame gets a pointer to a member, not a copy. It is valid only while this object exists,
    // and the next call overwrites what it points to.
    frame.compositionAttributes = &composition.attributes;

    frame.overlayRenderer = overlayRenderer;
    // Must follow the snapshots above, since it compares those members with what was last handed
    // over.
    if (frame.wantsRecordedSnapshots) addRecordedSnapshots(frame);

    if (pipInput) {
        const OverlayStateModel::VideoInputSnapshot video = model.videoInput();
        // Passed on in each frame, also when off, so the input learns that it was disabled;
        // frame.pip is then left as the caller set it.
        pipInput->setEnabled(video.enabled);
        if (video.enabled && pipInput->areImagesAvailableNow()) {
            pipInput->prepareFrames(1);
            pipData.input = pipInput.get();
            // Maps 0..1 to -1..1 around the centre: 0.5 gives 0, 0.75 gives 0.5 and 0 gives -1.
            pipData.offsetX = 2.0 * video.x - 1.0;
            pipData.offsetY = 2.0 * video.y - 1.0;
            pipData.scale = video.scale;
            // The input's own fade multiplies the chosen opacity: 0.8 during a fade at 0.5 draws
            // at 0.4.
            pipData.opacity = video.opacity * pipInput->fadeOpacity();
            frame.pip = &pipData;
        }
    }
}

// The recorder keeps each object it is handed, so only what changed since the last hand-over is
// made (all of it when a recording starts); a frame without a change allocates nothing.
void OverlayServices::addRecordedSnapshots(OverlayFrame& frame)
{
    // The very first hand-over also sends everything, because the handed values do not yet
    // describe anything the recorder has received.
    const bool all = frame.recordingStarts || !handed.any;
    handed.any = true;
    if (all || image.imageCount != handed.imageCount) {
        auto imageChange = std::make_shared<GraphicChangeEvent>();
        imageChange->setGraphicPath(model.imagePath());
        frame.recordedSnapshots.push_back(std::move(imageChange));
        handed.imageCount = image.imageCount;
    }
    // Attributes carry no counter here, so they are compared by value with the copy kept from the
    // last hand-over. That copy must be renewed after each hand-over, or the same attributes would
    // be sent again in the next frame.
    if (all || !image.attributes.isEqualToAttributes(handed.image)) {
        auto imageAttributes = std::make_shared<GraphicOverlayAttributes>();
        imageAttributes->copyFromGraphicOverlayAttributes(image.attributes);
        frame.recordedSnapshots.push_back(std::move(imageAttributes));
        handed.image.copyFromGraphicOverlayAttributes(image.attributes);
    }
    // Text and font travel in one event, so a change of either sends both and updates both
    // counters.
    if (all || text.textCount != handed.textCount || text.fontCount != handed.fontCount) {
        auto textChange = std::make_shared<TextChangeEvent>();
        textChange->setTextString(model.text());
        textChange->setFontString(model.font());
        frame.recordedSnapshots.push_back(std::move(textChange));
        handed.textCount = text.textCount;
        handed.fontCount = text.fontCount;
    }
    if (all || !text.attributes.isEqualToAttributes(handed.text)) {
        auto textAttributes = std::make_shared<TextOverlayAttributes>();
        textAttributes->copyFromTextOverlayAttributes(text.attributes);
        frame.recordedSnapshots.push_back(std::move(textAttributes));
        handed.text.copyFromTextOverlayAttributes(text.attributes);
    }
    if (all || composition.compositionCount != handed.compositionCount) {
        auto compositionChange = std::make_shared<QuartzCompositionOverlayChangeEvent>();
        compositionChange->setQuartzCompositionPath(model.compositionPath());
        frame.recordedSnapshots.push_back(std::move(compositionChange));
        handed.compositionCount = composition.compositionCount;
    }
}

// A triggered preset edits the model as the overlays window would, so the window, the state
// files and the next snapshots all follow it. The picture and composition paths and the camera
// were already chosen on the main thread when the preset was triggered.
void OverlayServices::applyPresets(const std::array<std::shared_ptr<Preset>, 4>& presets)
{
    // The position in the array fixes the kind: 0 text, 1 picture, 2 composition, 3 camera. An
    // empty place, or a preset of another type, makes the cast null and leaves that overlay as it
    // is.
    const OverlayEffectUtils& effects = OverlayEffectUtils::shared();
    if (auto* view = dynamic_cast<TextOverlayPresetView*>(presets[0].get())) {
        const presets::PresetTextOverlay& preset = *view->stored;
        model.setText(preset._text);
        model.setFont(preset._font);
        model.setTextPosition(preset._x, preset._y);
        model.setTextHeight(preset._height);
        model.setTextOpacity(preset._opacity);
        model.setTextColour(preset._red, preset._green, preset._blue);
        // The preset names its effect by title, while the model wants the tag, so it is looked up
        // here.
        model.setTextEffect(effects.getTagForTitle(preset._effect.id), preset._effect.value);
    }
    if (auto* view = dynamic_cast<ImageOverlayPresetView*>(presets[1].get())) {
        const presets::PresetImageOverlay& preset = *view->stored;
        model.setImagePosition(preset._x, preset._y);
        // The preset holds the live width, which is twice the scale knob.
        model.setImageScale(preset._height / 2.0);
        model.setImageOpacity(preset._opacity);
        model.setImageEffect(effects.getTagForTitle(preset._effect.id), preset._effect.value);
    }
    if (auto* view = dynamic_cast<QCOverlayPresetView*>(presets[2].get())) {
        model.setCompositionOpacity(view->stored->_opacity);
        // The blend mode is stored as a string and converted when the preset is applied.
        model.setCompositionBlendMode(blendModeForString(view->stored->_blendModeID));
    }
    if (auto* view = dynamic_cast<VideoInputOverlayPresetView*>(presets[3].get())) {
        const presets::PresetVideoInputOverlay& preset = *view->stored;
        // The enabled state is not touched: a preset for a camera overlay that is off changes its
        // values without showing it.
        model.setVideoInputOpacity(preset._opacity);
        model.setVideoInputPosition(preset._x, preset._y);
        model.setVideoInputScale(preset._scale);
    }
}

}  // namespace prasket
