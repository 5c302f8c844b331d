// The frame loop's view of a triggered overlay preset: the copy taken off the display-thread
// queue, owned by the frame that applies it.
#pragma once

#include <memory>

#include "app/FrameServices.h"
#include "presets/Preset.h"

namespace prasket {

template <class Stored, Preset::Kind FrameKind>
class OverlayPresetView : public Preset {
public:
    explicit OverlayPresetView(std::unique_ptr<Stored> stored) : stored(std::move(stored)) {}
    Kind presetKind() const override { return FrameKind; }

    std::unique_ptr<Stored> stored;
};

using TextOverlayPresetView = OverlayPresetView<presets::PresetTextOverlay, Preset::Kind::TextOverlay>;
using ImageOverlayPresetView = OverlayPresetView<presets::PresetImageOverlay, Preset::Kind::ImageOverlay>;
using QCOverlayPresetView = OverlayPresetView<presets::PresetQCOverlay, Preset::Kind::CompositionOverlay>;
using VideoInputOverlayPresetView =
    OverlayPresetView<presets::PresetVideoInputOverlay, Preset::Kind::VideoInputOverlay>;

}  // namespace prasket
