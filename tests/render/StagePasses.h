// Small stand-ins for the passes that other subsystems plug into the stages: a blend-mode pass
// that multiplies (every mode but 0), a plain crossfade that may draw into the view, the sampler's composition units,
// an overlay renderer with solid overlays and a composition overlay with a fixed frame. Each records its calls so a
// test can say what was asked, and draws real pixels so it can say what came out.
#pragma once

#include <epoxy/gl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RendererFixture.h"
#include "render/BlendModeUnit.h"
#include "render/GLSLDefaultUnit.h"
#include "render/OpenGLRendererStages.h"
#include "render/SampleCompositionFX.h"

namespace prasket::test {

// The plain crossfade as the built-in Dissolve presents itself: it replaces every pixel and is
// the weighted sum of its two pictures, so the mix may go straight into the view and the decks
// into it from their planes.
class ViewCrossfadeUnit : public GLSLDefaultUnit {
public:
    explicit ViewCrossfadeUnit(const PluginSize& size) : GLSLDefaultUnit(&size) {}
    bool replacesWholeTarget() const override { return true; }
    bool crossfadeWeights(float mix, CrossfadeWeights& weights) const override
    {
        const float m = std::clamp(mix, 0.0f, 1.0f);
        weights = {1.0f - m, 1.0f - m, m, m};
        return true;
    }
};

// below x (1 - o) + below x above x o, where o is the opacity, times above's alpha when asked.
class MultiplyBlendUnit : public BlendModeUnit {
public:
    MultiplyBlendUnit()
    {
        program = buildProgram(
            "#version 120\nvoid main() { gl_TexCoord[0] = gl_MultiTexCoord0; "
            "gl_Position = ftransform(); }\n",
            "#version 120\n#extension GL_ARB_texture_rectangle : enable\n"
            "uniform sampler2DRect below; uniform sampler2DRect above;\n"
            "uniform float opacity; uniform float respectAlpha;\n"
            "void main() {\n"
            "  vec4 a = texture2DRect(below, gl_TexCoord[0].st);\n"
            "  vec4 b = texture2DRect(above, gl_TexCoord[0].st);\n"
            "  float o = opacity * mix(1.0, b.a, respectAlpha);\n"
            "  gl_FragColor = vec4(mix(a.rgb, a.rgb * b.rgb, o), a.a);\n"
            "}\n");
    }
    ~MultiplyBlendUnit() override { glDeleteProgram(program); }

    struct Call {
        uint32_t mode;
        float opacity;
        GLuint below, above;
        bool respectAlpha;
    };
    std::vector<Call> calls;

    void renderBlendMode(uint32_t mode, float opacity, const TextureInfo* below, const TextureInfo* above,
                         Rect rect) override
    {
        draw(mode, opacity, below, above, rect, false);
    }
    void renderBlendModeRespectAlpha(uint32_t mode, float opacity, const TextureInfo* below, const TextureInfo* above,
                                     Rect rect) override
    {
        draw(mode, opacity, below, above, rect, true);
    }

private:
    void draw(uint32_t mode, float opacity, const TextureInfo* below, const TextureInfo* above, Rect rect,
              bool respectAlpha)
    {
        calls.push_back({mode, opacity, below ? below->name : 0, above ? above->name : 0, respectAlpha});
        if (!below || !above) return;
        glDepthMask(GL_FALSE);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_RECTANGLE, above->name);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_RECTANGLE, below->name);
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "below"), 0);
        glUniform1i(glGetUniformLocation(program, "above"), 1);
        glUniform1f(glGetUniformLocation(program, "opacity"), opacity);
        glUniform1f(glGetUniformLocation(program, "respectAlpha"), respectAlpha ? 1.0f : 0.0f);
        drawTexturedQuad(float(rect.width), float(rect.height), float(rect.width), float(rect.height));
        glUseProgram(0);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        glDepthMask(GL_TRUE);
    }

    GLuint program = 0;
};

// Normal composition: the sample over the background (by the sample's alpha when asked); modes
// 1-21 go through the record's blend-mode pass at full opacity.
class TestSampleCompositionUnits : public SampleCompositionFXUnitsController {
public:
    struct Call {
        int32_t mode;
        uint32_t channel;
        GLuint background, sample;
    };
    std::vector<Call> calls;
    int builds = 0;

    void getSampleCompositionFXUnitsWithSize(const PluginSize*, void*, void*) override { ++builds; }
    void renderSampleCompositionFX(int32_t mode, SampleCompositionFXRenderAttributes* a) override
    {
        calls.push_back({mode, a->channel, a->backgroundTexture.name, a->sampleTexture.name});
        const Rect rect{a->rect.x, a->rect.y, a->rect.width, a->rect.height};
        if (mode >= 1 && mode <= 21) {
            if (a->blendModeUnit)
                a->blendModeUnit->renderBlendMode(uint32_t(mode), 1.0f, &a->backgroundTexture, &a->sampleTexture, rect);
            return;
        }
        const float w = a->rect.width, h = a->rect.height;
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ZERO);
        drawTexture(a->backgroundTexture, w, h);
        if (a->useAlpha) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        drawTexture(a->sampleTexture, w, h);
    }

private:
    static void drawTexture(const TextureInfo& texture, float w, float h)
    {
        glBindTexture(GL_TEXTURE_RECTANGLE, texture.name);
        drawTexturedQuad(w, h, w, h);
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    }
};

// Fills the 2 x 2 pixels from (x, y) of the bound framebuffer with a colour.
inline void fillSquare(float x, float y, RGBA colour)
{
    glDisable(GL_TEXTURE_RECTANGLE);
    glColor4ub(colour[0], colour[1], colour[2], colour[3]);
    glBegin(GL_QUADS);
    glVertex2f(x, y);
    glVertex2f(x + 2, y);
    glVertex2f(x + 2, y + 2);
    glVertex2f(x, y + 2);
    glEnd();
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_RECTANGLE);
}

// A composition with a solid frame and the two deck image inputs when asked for.
class TestComposition : public RenderCompositionOverlay {
public:
    TestComposition(int size, RGBA colour)
        : size_(size), texture(makeRectTexture(size, size, solid(size, size, colour)))
    {
    }
    ~TestComposition() override { glDeleteTextures(1, &texture); }

    bool hasInput(uint32_t input) override { return imageInputs && (input == 11 || input == 12); }
    void setInputImage(uint32_t input, const CompositionInputImage& image) override
    {
        images.push_back({input, image.texture.name});
    }
    void setMediaTime(double mediaTime, int, double, int, double) override { times.push_back(mediaTime); }
    uint32_t prepareFrames(uint32_t) override { return hasFrame ? 1 : 0; }
    bool textureInfo(TextureInfo* info, uint32_t offset) override
    {
        if (!hasFrame || offset != 0) return false;
        *info = {GL_TEXTURE_RECTANGLE, texture};
        return true;
    }
    bool bindFrame(uint32_t offset) override
    {
        if (!hasFrame || offset != 0) return false;
        glBindTexture(GL_TEXTURE_RECTANGLE, texture);
        return true;
    }
    void unbindFrame(uint32_t) override { glBindTexture(GL_TEXTURE_RECTANGLE, 0); }
    Size size() override { return {double(size_), double(size_)}; }

    bool imageInputs = false;
    bool hasFrame = true;
    std::vector<std::pair<uint32_t, GLuint>> images;
    std::vector<double> times;

private:
    int size_;
    GLuint texture;
};

// Text and image overlays that paint a 2 x 2 square (text white at the origin, image green at
// imageX, imageY) and log what they were asked, in order.
class TestOverlayRenderer : public RenderOverlayRenderer {
public:
    void setSize(Size) override {}
    void reset() override {}
    void setQuartzCompositionOverlayPath(const std::optional<std::string>&, std::shared_ptr<RenderContext>,
                                         std::shared_ptr<RenderPixelFormat>, Size) override
    {
    }
    uint32_t textOverlayOutputChannel() override { return textChannel; }
    uint32_t graphicOverlayOutputChannel() override { return imageChannel; }
    void renderTextOverlayAtTime(double time, RenderOverlayEffectUnits* units) override
    {
        log.push_back("text");
        times.push_back(time);
        effectUnits = units;
        if (textShown) fillSquare(0, 0, {255, 255, 255, 255});
    }
    void renderImageOverlayAtTime(double, RenderOverlayEffectUnits* units) override
    {
        log.push_back("image");
        effectUnits = units;
        if (imageShown) fillSquare(imageX, imageY, {0, 255, 0, 255});
    }
    bool textOverlayRequiresDepthBuffer(RenderOverlayEffectUnits*) override { return textDepth; }
    bool graphicOverlayRequiresDepthBuffer(RenderOverlayEffectUnits*) override { return imageDepth; }
    RenderCompositionOverlay* quartzCompositionOverlay() override { return composition.get(); }
    bool quartzCompositionEnabled() override { return compositionEnabled; }
    double quartzCompositionOpacity() override { return compositionOpacity; }
    uint32_t quartzCompositionBlendMode() override { return compositionBlendMode; }

    uint32_t textChannel = 2, imageChannel = 2;
    float imageX = 0, imageY = 0;
    RenderOverlayEffectUnits* effectUnits = nullptr;
    bool textShown = true, imageShown = true;
    bool textDepth = false, imageDepth = false;
    std::unique_ptr<TestComposition> composition;
    bool compositionEnabled = true;
    double compositionOpacity = 1.0;
    uint32_t compositionBlendMode = 0;
    std::vector<std::string> log;
    std::vector<double> times;
};

}  // namespace prasket::test
