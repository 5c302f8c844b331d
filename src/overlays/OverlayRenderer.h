// The render side of the overlays: the snapshots of the overlay state last applied, the text laid out and rasterised
// into a texture (rebuilt only when the text, font, colour, height or output size changed), the picture or animated GIF
// turned into a texture, and the per-frame draw of each through the overlay effect units, and the composition overlay's
// source with its on/off, opacity and blend mode, which the render engine composites over the mix
// itself. Unset values (all bits set, -1.0) make the first snapshot count as a change.
//
// Everything runs on the render thread with the renderer's context current; nothing is locked
// here: the strings handed in are copies taken from the overlay state model.
#pragma once

#include <QImageReader>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "render/OpenGLRendererStages.h"
#include "render/OpenGLTextureRangeKit.h"
#include "render/OverlayAttributes.h"

namespace prasket {

class OverlayEffectUnitsController;

class TextOverlayRenderer {
public:
    void reset();
    void setOutputSize(Size size);
    bool needsNewText(uint32_t count);
    bool needsNewFont(uint32_t count);
    void setText(const std::string& text);
    void setFont(const std::string& font);
    // True when anything changed; colour and height changes also rebuild the texture.
    bool updatedTextAttributes(const TextOverlayAttributes* attributes);
    bool requiresDepthBuffer(OverlayEffectUnitsController* controller) const;
    void renderAtTime(double time, OverlayEffectUnitsController* controller);
    // Whether renderAtTime may draw; a frame that leaves it out loses nothing while it says no.
    bool shown() const { return _enabled == 1; }

    // What the last rebuild made, for tests and the export.
    double fontRenderScale() const { return _fontRenderScale; }
    Size textureSize() const { return _textureSize; }

private:
    void rebuild();

    uint32_t _enabled = 0xFFFFFFFFu, _textCount = 0xFFFFFFFFu, _fontCount = 0xFFFFFFFFu;
    double _red = -1.0, _green = -1.0, _blue = -1.0, _height = -1.0, _x = -1.0, _y = -1.0, _opacity = -1.0;
    OverlayEffectAttributes _effect;
    std::string _text, _font;
    bool _needsRedraw = true;
    Size _outputSize{320, 240};
    Size _textureSize;
    std::unique_ptr<OpenGLTextureRangeKit> _trk;
    double _fontRenderScale = 1.0;
};

class ImageOverlayRenderer {
public:
    void reset();
    void setOutputSize(Size size) { _outputSize = size; }
    bool needsNewGraphic(uint32_t count);
    void setGraphicPath(const std::string& path);
    bool updatedGraphicsAttributes(const GraphicOverlayAttributes* attributes);
    bool requiresDepthBuffer(OverlayEffectUnitsController* controller) const;
    void renderAtTime(double time, OverlayEffectUnitsController* controller);
    // Whether renderAtTime may draw, or must see the overlay switched off so that an animation
    // starts again from its first frame when it is switched on.
    bool shown() const { return _enabled == 1 || _wasEnabled != _enabled; }
    // The frame index at a time within one cycle.
    int32_t frameForTime(double time) const;

    int32_t currentFrame() const { return _currentFrame; }
    int32_t numFrames() const { return _numFrames; }
    Size graphicSize() const { return _graphicSize; }

private:
    void updateTRK(double time);
    bool uploadFrame(const QImage& frame);
    QImage readFrame(int32_t index);

    uint32_t _enabled = 0xFFFFFFFFu, _imageCount = 0xFFFFFFFFu, _wasEnabled = 0xFFFFFFFFu;
    double _opacity = -1.0, _width = -1.0, _positionX = -1.0, _positionY = -1.0;
    OverlayEffectAttributes _effect;
    Size _outputSize{320, 240};
    double _loadTime = 0.0;
    int32_t _numFrames = 1;
    std::vector<float> _frameTimes;
    float _animationDuration = 0.0f;
    int32_t _currentFrame = -1;
    int32_t _loopCount = 0;
    int32_t _currentLoop = 0;
    std::string _graphicPath;
    bool _hasNewImage = false;
    std::unique_ptr<OpenGLTextureRangeKit> _trk;
    Size _graphicSize{320, 240};
    // An animation is decoded frame by frame in order; going back reopens it.
    std::unique_ptr<QImageReader> _reader;
    int32_t _readerFrame = -1;
};

class OverlayRenderer : public RenderOverlayRenderer {
public:
    // Makes the composition overlay of a file at a size on the current GL context, or null when
    // the file cannot be played. The source lives as long as the pointer; its last reference
    // goes on the render thread with the context current.
    using CompositionMaker = std::function<std::shared_ptr<RenderCompositionOverlay>(const std::string& path, Size)>;

    OverlayRenderer();

    void setSize(Size size) override;
    void reset() override;
    // Without a maker no composition is ever loaded.
    void setCompositionMaker(CompositionMaker maker) { _compositionMaker = std::move(maker); }
    // No path releases the composition. The same path as the loaded one does nothing, and a path
    // that failed is not tried again until another one (or none) was asked for.
    void setQuartzCompositionOverlayPath(const std::optional<std::string>& path, std::shared_ptr<RenderContext>,
                                         std::shared_ptr<RenderPixelFormat>, Size size) override;
    // True when on/off, opacity or blend mode changed; null changes nothing.
    bool updatedQuartzCompositionAttributes(const QuartzCompositionOverlayAttributes* attributes);
    bool needsNewQuartzComposition(uint32_t count);
    RenderCompositionOverlay* quartzCompositionOverlay() override { return _composition.get(); }
    // The unset state counts as on: nothing is drawn anyway until an opacity above 0 arrives.
    bool quartzCompositionEnabled() override { return _compositionEnabled != 0; }
    double quartzCompositionOpacity() override { return _compositionOpacity; }
    uint32_t quartzCompositionBlendMode() override { return _compositionBlendMode; }

    uint32_t textOverlayOutputChannel() override { return _textOverlayOutputChannel; }
    uint32_t graphicOverlayOutputChannel() override { return _imageOverlayOutputChannel; }
    void renderTextOverlayAtTime(double time, RenderOverlayEffectUnits* units) override;
    void renderImageOverlayAtTime(double time, RenderOverlayEffectUnits* units) override;
    bool textOverlayRequiresDepthBuffer(RenderOverlayEffectUnits* units) override;
    bool graphicOverlayRequiresDepthBuffer(RenderOverlayEffectUnits* units) override;
    bool textOverlayShown() override { return text.shown(); }
    bool graphicOverlayShown() override { return image.shown(); }

    // The frame's snapshots, in the order the frame loop hands them over.
    bool updatedGraphicsAttributes(const GraphicOverlayAttributes* attributes);
    bool needsNewGraphic(uint32_t count) { return image.needsNewGraphic(count); }
    void setGraphicPath(const std::string& path) { image.setGraphicPath(path); }
    bool updatedTextAttributes(const TextOverlayAttributes* attributes);
    bool needsNewText(uint32_t count) { return text.needsNewText(count); }
    void setText(const std::string& value) { text.setText(value); }
    bool needsNewFont(uint32_t count) { return text.needsNewFont(count); }
    void setFont(const std::string& font) { text.setFont(font); }

    TextOverlayRenderer& textRenderer() { return text; }
    ImageOverlayRenderer& imageRenderer() { return image; }

private:
    TextOverlayRenderer text;
    ImageOverlayRenderer image;
    uint32_t _textOverlayOutputChannel = 2;
    uint32_t _imageOverlayOutputChannel = 2;

    CompositionMaker _compositionMaker;
    std::shared_ptr<RenderCompositionOverlay> _composition;
    std::string _compositionPath;
    std::optional<std::string> _compositionFailedPath;
    Size _size{320, 240};
    uint32_t _compositionCount = 0xFFFFFFFFu;
    uint32_t _compositionEnabled = 0xFFFFFFFFu;
    double _compositionOpacity = -1.0;
    uint32_t _compositionBlendMode = 0;
};

}  // namespace prasket
