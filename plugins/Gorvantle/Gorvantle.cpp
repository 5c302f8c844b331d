// Gorvantle: at every cut the leaving picture is kept as a still copy in which a circular hole
// grows from the centre, uncovering the incoming deck: from nothing to half the diagonal in one
// second.
#include <cmath>

#include "kit/CutTransition.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

// Draws each buffered still copy as a full-size quad through a fragment shader, passing it the
// frame's centre and a radius that grows with the copy's age. The constructor works out the
// largest radius once and looks up the uniforms, and drawQueued turns age into radius on every
// frame. canDraw reports whether the shader program can be used at all.
class GorvantlePlugin : public FrameQueueTransition {
public:
    explicit GorvantlePlugin(PluginInitData* initData)
        : FrameQueueTransition(initData), _program("GorvantlePlugin", "Quad.vert", "Gorvantle.frag")
    {
        const PluginSize size = initData ? initData->size() : PluginSize{};
        // Half the diagonal reaches from the centre to a corner: 1920 by 1080 gives about 1101.5,
        // so a copy 0.5 s old gets a radius of about 551.
        _maxRadius = std::sqrt(size.width * size.width + size.height * size.height) * 0.5f;
        if (!_program.valid()) return;
        _program.setSampler("tex0", 0);
        _center = _program.uniform("center");
        _radius = _program.uniform("radius");
    }

protected:
    bool canDraw() const override { return _program.valid(); }

    void drawQueued(PluginRenderData* renderData, const FrameQueue& queue) override
    {
        const PluginRect r = renderData->rect();
        const double time = renderData->renderTime();
        SavedBlendState saved;
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // glUniform calls act on the program in use, so this must come before the centre and
        // radius are set.
        _program.use();
        glUniform2f(_center, r.x + r.width / 2, r.y + r.height / 2);
        glActiveTexture(GL_TEXTURE0);
        for (uint32_t i = 0; i < queue.numTexturesBuffered(); ++i) {
            GLuint texture = 0;
            const double stamp = queue.frameTimeForIndex(i);
            // A copy stamped with the current time is skipped too, so the radius passed on is
            // above zero.
            if (!(stamp < time) || !queue.textureIDForIndex(i, &texture)) continue;
            glUniform1f(_radius, float((time - stamp) * _maxRadius));
            bindLinearClamped(GL_TEXTURE_RECTANGLE, texture);
            glQuad(r.x, r.y, r.width, r.height, r.x, r.y, r.width, r.height);
            glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        }
        glUseProgram(0);
    }

private:
    GLSLProgram _program;
    GLint _center = -1;
    GLint _radius = -1;
    float _maxRadius = 0;
};

const PluginClass kClass = transitionClass<GorvantlePlugin, 0, 256>(
    "GorvantlePlugin", [] { return std::string("Gorvantle"); }, [](uint32_t) { return 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
