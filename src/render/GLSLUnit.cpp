/*
 * Builds an effect's program and draws the effect over the unit's quad, from a bound texture or
 * from a deck's planes. The kit's constructor makes the program, then the unit's sets its samplers
 * and creates the quad. Drawing from planes goes through drawsFromPlanes first, and then sets the
 * uniforms on the unit's own program, because a derived or folding program takes its values from
 * there.
 */
#include "render/GLSLUnit.h"

#include "render/OpenGLInfo.h"

namespace prasket {

GLSLKit::GLSLKit(const std::string& name)
{
    if (!GetOpenGLInfo()->shadersUnavailable) getShadersFromBinaryResource(name);
}

GLSLKit::~GLSLKit() = default;

bool GLSLKit::getShadersFromBinaryResource(const std::string& name)
{
    return loadSources(name) && getProgramObject(name);
}

bool GLSLKit::getProgramObject(const std::string& name)
{
    // Its answer is whether a program came out, which checkProgram sees and reports.
    GetProgramObject(*programAttributes());
    // The program record must already hold the sources, which loadSources puts there before this
    // runs.
    return checkProgram(name);
}

GLint GLSLKit::uniformLocation(const char* name) const
{
    if (!programObject()) return -1;
    return GetUniformLocation(*programAttributes(), name);
}

GLSLUnit::GLSLUnit(const std::string& name, const PluginSize* size, const SamplerDictionary& samplers)
    : GLSLUniformUnit<GLSLKit>(name)
{
    // The sampler values stay in the program object, so this one pass under enable() is enough for
    // all later draws.
    enable();
    initUniformLocForIntValue(samplers);
    disable();
    const Size quadSize{size ? size->width : 0.0, size ? size->height : 0.0};
    quad = std::make_shared<OpenGLQuad>(quadSize, quadSize, false);
}

void GLSLUnit::updateUniformsWithEffectValues(const float*, const PluginRect*) {}

void GLSLUnit::renderEffectInto(const PluginRect* rect, const float* effectValues, TextureInfo* textureInfo, uint32_t)
{
    if (!textureInfo || textureInfo->name == 0) return;
    // Comes before enable() because the unit's uniform setters disable the program when they
    // finish; the quad would otherwise be drawn without it.
    updateUniformsWithEffectValues(effectValues, rect);
    glDepthMask(GL_FALSE);
    if (clampToBorder())
        BindTextureInfoBorder(textureInfo);
    else
        BindTextureInfo(textureInfo);
    enable();
    quad->draw();
    disable();
    UnbindTextureInfo(textureInfo);
    glDepthMask(GL_TRUE);
}

bool GLSLUnit::drawsFromPlanes() const
{
    // The source is examined once and the answer kept for the unit's lifetime, so the program has
    // to be in place before the first call.
    if (!_readsOnlyItsOwnPixel) {
        const GLSLAttributes* attributes = programAttributes();
        _readsOnlyItsOwnPixel = programObject() != 0 && attributes != nullptr &&
                                UnitPlanesPrograms::readsOnlyItsOwnPixel(attributes->fragmentShaderSource);
    }
    return *_readsOnlyItsOwnPixel;
}

bool GLSLUnit::drawEffectFromPlanes(const PluginRect* rect, const float* effectValues,
                                    const FusedCrossfadeProgram::Deck& deck, int channel)
{
    const GLSLAttributes* attributes = programAttributes();
    // A true answer also proves that there is a program and a record, which is why attributes is
    // used below without a null test.
    if (!drawsFromPlanes()) return false;
    // The unit sets its uniforms on its own program, from which the values are copied.
    updateUniformsWithEffectValues(effectValues, rect);
    if (!_planesPrograms) _planesPrograms = std::make_unique<UnitPlanesPrograms>();
    if (!_planesPrograms->useForEffect(programObject(), attributes->vertexShaderSource,
                                       attributes->fragmentShaderSource, deck, channel))
        return false;
    UnitPlanesPrograms::drawQuad(*quad);
    return true;
}

bool GLSLUnit::foldFromPlanes(const PluginRect* rect, const float* effectValues, FoldedEffect& folded)
{
    const GLSLAttributes* attributes = programAttributes();
    if (!drawsFromPlanes()) return false;
    // Must precede keepUniformValues, which reads the values back from this program; the other way
    // round, the fold would carry the previous frame's.
    updateUniformsWithEffectValues(effectValues, rect);
    folded.program = programObject();
    folded.vertexSource = attributes->vertexShaderSource;
    // Handing on the record's own pointer keeps the address the same from frame to frame, and
    // GLSLTransitionUnit::foldsEffect looks its answers up by that address.
    folded.fragmentSource = attributes->fragmentShaderSource;
    return UnitPlanesPrograms::keepUniformValues(folded.program, folded);
}

void GLSLUnit::setQuad(std::shared_ptr<OpenGLQuad> newQuad)
{
    // A null quad is ignored, so the unit keeps the one it has and the drawing methods can use it
    // without a test.
    if (newQuad && newQuad != quad) quad = std::move(newQuad);
}

}  // namespace prasket
