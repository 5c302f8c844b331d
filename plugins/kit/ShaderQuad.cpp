#include "kit/ShaderQuad.h"

namespace prasket::bundle {

void drawProgramOverRect(PluginRenderData& renderData, const GLSLProgram& program,
                         const std::function<void()>& setUniforms, const std::function<void()>& bindSecond,
                         const std::function<void()>& unbindSecond)
{
    const PluginRect r = renderData.rect();
    glDepthMask(GL_FALSE);
    program.use();
    if (setUniforms) setUniforms();
    if (bindSecond) {
        glActiveTexture(GL_TEXTURE1);
        bindSecond();
    }
    glActiveTexture(GL_TEXTURE0);
    renderData.bindTexture(0);
    glQuad(r.x, r.y, r.width, r.height, r.x, r.y, r.width, r.height);
    if (unbindSecond) {
        glActiveTexture(GL_TEXTURE1);
        unbindSecond();
        glActiveTexture(GL_TEXTURE0);
    }
    renderData.unbindTexture(0);
    glUseProgram(0);
    glDepthMask(GL_TRUE);
}

void drawTexture(PluginRenderData& renderData, uint32_t index, const PluginRect& t, const PluginRect& v)
{
    renderData.bindTexture(index);
    glQuad(t.x, t.y, t.width, t.height, v.x, v.y, v.width, v.height);
    renderData.unbindTexture(index);
}

SavedBlending::SavedBlending() : _enabled(glIsEnabled(GL_BLEND))
{
    glGetIntegerv(GL_BLEND_SRC_RGB, &_sourceRGB);
    glGetIntegerv(GL_BLEND_DST_RGB, &_destinationRGB);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &_sourceAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &_destinationAlpha);
    glGetFloatv(GL_BLEND_COLOR, _colour);
}

SavedBlending::~SavedBlending()
{
    glBlendColor(_colour[0], _colour[1], _colour[2], _colour[3]);
    glBlendFuncSeparate(GLenum(_sourceRGB), GLenum(_destinationRGB), GLenum(_sourceAlpha), GLenum(_destinationAlpha));
    if (!_enabled) glDisable(GL_BLEND);
}

}  // namespace prasket::bundle
