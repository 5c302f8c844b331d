// The output stage: the finished pictures into the renderer's own view by the output
// arrangement, mirrored and colour-corrected as set, or handed to the advanced output or to the
// offline export's filter; then the optional outline around the output.
#include <epoxy/gl.h>

#include "render/OpenGLRenderer.h"

namespace prasket {

namespace {

const Rect kOutputRect{-1.0, -1.0, 2.0, 2.0};

// The picture of the pipeline size over a rectangle in normalised device coordinates.
void drawQuadInRect(Rect rect, Size pipelineSize)
{
    const float x = float(rect.x), y = float(rect.y), w = float(rect.width), h = float(rect.height);
    const float pw = float(pipelineSize.width), ph = float(pipelineSize.height);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(x, y);
    glTexCoord2f(0.0f, ph);
    glVertex2f(x, y + h);
    glTexCoord2f(pw, ph);
    glVertex2f(x + w, y + h);
    glTexCoord2f(pw, 0.0f);
    glVertex2f(x + w, y);
    glEnd();
}

}  // namespace

void OpenGLRenderer::renderOutputStage(RendererAdvancedOutput* advancedOutput)
{
    renderSetup();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glDepthMask(GL_FALSE);

    switch (_outputArrangement) {
        case kOutputArrangementDeckA:
        case kOutputArrangementDeckB: {
            const uint32_t channel = _outputArrangement == kOutputArrangementDeckA ? 0 : 1;
            if (_outputFilter)
                _outputFilter->filterFrameBufferObject(channelFBO(channel));
            else
                renderOutputDeck(channel);
            break;
        }
        case kOutputArrangementDecks:
            renderOutputDeck(0);
            renderOutputDeck(1);
            break;
        case kOutputArrangementDecksAndMix:
            renderOutputDeck(0);
            renderOutputDeck(1);
            renderOutputMix(advancedOutput);
            break;
        case kOutputArrangementMix:
            renderOutputMix(advancedOutput);
            break;
        default:
            break;
    }
}

void OpenGLRenderer::renderOutputDeck(uint32_t channel)
{
    TextureInfo texture{};
    if (fillTextureInfoRef(&texture, channel) == nullptr) return;
    BindTextureInfo(&texture);
    drawQuadInRect(renderRect(channel, kOutputRect), _pipelineSize);
    UnbindTextureInfo(&texture);
}

void OpenGLRenderer::renderOutputMix(RendererAdvancedOutput* advancedOutput)
{
    if (_outputFilter) {
        _outputFilter->filterFrameBufferObject(_currentOutputFBO);
        return;
    }
    const Rect rect = renderRect(2, kOutputRect);
    if (_flipHorizontal || _flipVertical) glScalef(_flipHorizontal ? -1.0f : 1.0f, _flipVertical ? -1.0f : 1.0f, 1.0f);
    if (_colorCorrectionEnabled && !_outputBSCFilter) newOutputBSCFilter();
    OutputColorFilter* filter = _colorCorrectionEnabled ? _outputBSCFilter.get() : nullptr;
    if (filter != nullptr) filter->setBrightness(_brightness, _contrast, _saturation);

    if (advancedOutput != nullptr) {
        // The filter's effect values come from its own settings, so none are handed over.
        static const float kNoEffectValues[1] = {0.0f};
        if (filter != nullptr) filter->updateUniformsWithEffectValues(kNoEffectValues, rect);
        advancedOutput->renderAdvancedOutputForFBO(_currentOutputFBO, false, _flipHorizontal, _flipVertical, filter);
    } else if (filter != nullptr) {
        static const float kNoEffectValues[1] = {0.0f};
        const TextureInfo texture{_currentOutputFBO->textureTarget(), _currentOutputFBO->textureName()};
        filter->renderEffectInto(rect, kNoEffectValues, texture, 0);
    } else {
        _currentOutputFBO->bind();
        drawQuadInRect(rect, _pipelineSize);
        _currentOutputFBO->unbind();
    }
}

// A white outline half a pixel inside the edges of the view.
void OpenGLRenderer::renderFrameOutline()
{
    const double W = _outputSize.width, H = _outputSize.height;
    const float dx = float(W > 0.0 ? (2.0 / W) * 0.5 : 0.0);
    const float dy = float(H > 0.0 ? (2.0 / H) * 0.5 : 0.0);
    glDisable(GL_TEXTURE_RECTANGLE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_LINES);
    glVertex2f(-1.0f + dx, -1.0f);
    glVertex2f(-1.0f + dx, 1.0f);
    glVertex2f(-1.0f, 1.0f - dy);
    glVertex2f(1.0f, 1.0f - dy);
    glVertex2f(1.0f - dx, 1.0f);
    glVertex2f(1.0f - dx, -1.0f);
    glVertex2f(1.0f, -1.0f + dy);
    glVertex2f(-1.0f, -1.0f + dy);
    glEnd();
    glEnable(GL_TEXTURE_RECTANGLE);
}

}  // namespace prasket
