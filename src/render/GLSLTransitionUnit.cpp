/*
 * Builds a transition's program and draws the mix of two pictures with that program, with the
 * fixed pipeline, or with programs derived from its sources for decks read as planes. The kit's
 * constructor compiles and links first; the unit's constructor then sets the samplers and makes
 * the quad. For a frame drawn by a program, updateUniformsWithTransitionAttributes runs before the
 * program is chosen, since the derived programs copy their uniform values from the unit's own. The
 * source texts in the program record serve twice: to compile the unit's program and to derive the
 * others.
 */
#include "render/GLSLTransitionUnit.h"

#include <algorithm>
#include <cmath>

#include "render/AlertPanelKit.h"
#include "kit/ConsoleLog.h"
#include "render/OpenGLInfo.h"
#include "render/TransitionUtils.h"

namespace prasket {

namespace {

// GL reserves texture name 0 for "no texture", so a record holding it counts as a missing picture.
bool present(const TextureInfo* texture)
{
    return texture && texture->name != 0;
}

// Compiles one stage; 0 when there is no source or compiling failed (then after an alert).
GLuint compileStage(GLenum kind, const char* source)
{
    GLint status = 0;
    GLuint shader = CompileShader(kind, &source, &status);
    // A failed compile still leaves a shader object behind. It is deleted here because the caller
    // only receives 0 and could not free it.
    if (shader != 0 && status == 0) {
        DisplayAlert(kShaderKitTitle, "WARNING: Failed to compile shader!");
        glDeleteShader(shader);
        shader = 0;
    }
    return shader;
}

}  // namespace

GLSLTransitionKit::GLSLTransitionKit(const std::string& name, const PluginSize* size) : Transition(size)
{
    // Without shader support no source is loaded and no program is built, which is why the methods
    // below test programObject() before using it.
    if (!GetOpenGLInfo()->shadersUnavailable) getShadersFromBinaryResource(name);
}

GLSLTransitionKit::~GLSLTransitionKit() = default;

bool GLSLTransitionKit::getShadersFromBinaryResource(const std::string& name)
{
    return loadSources(name) && getProgramObject(name);
}

// Reads the sources from the program record, so loadSources must have succeeded first;
// getShadersFromBinaryResource keeps that order with its &&.
bool GLSLTransitionKit::getProgramObject(const std::string& name)
{
    GLSLTransitionAttributes& attributes = *programAttributes();
    const GLuint vertexShader = compileStage(GL_VERTEX_SHADER, attributes.vertexShaderSource);
    const GLuint fragmentShader = compileStage(GL_FRAGMENT_SHADER, attributes.fragmentShaderSource);
    // With both stages 0, either there was no source or the compile alerts have already appeared,
    // so a link alert is shown only if at least one stage compiled.
    const bool anyStage = vertexShader != 0 || fragmentShader != 0;
    attributes.programObject = NewProgramObject(vertexShader, fragmentShader);
    if (anyStage && attributes.programObject == 0) DisplayAlert(kShaderKitTitle, "WARNING: Failed to link program!");
    return checkProgram(name);
}

GLint GLSLTransitionKit::uniformLocation(const char* name) const
{
    // GL ignores a value set at location -1, so callers can pass the result straight to a setter.
    if (!name || !programObject()) return -1;
    const GLint location = glGetUniformLocation(programObject(), name);
    // Units look their uniforms up when they are built and may be rebuilt at every size change:
    // one console line per name is enough, and an alert would stop the show for a cosmetic fault.
    if (location == -1)
        ConsoleLogOnce("uniform", name, ">> [OpenGL Shader Kit] WARNING: No such uniform named \"%s\"!", name);
    return location;
}

GLSLTransitionUnit::GLSLTransitionUnit(const std::string& name, const PluginSize* size,
                                       const SamplerDictionary& samplers)
    : GLSLUniformUnit<GLSLTransitionKit>(name, size)
{
    // A uniform call acts on the current program, hence the enable first. The program object keeps
    // its sampler values, so setting them once here serves every later draw.
    enable();
    initUniformLocForIntValue(samplers);
    disable();
    const Size quadSize{size ? size->width : 0.0, size ? size->height : 0.0};
    quad = std::make_unique<OpenGLQuad>(quadSize, quadSize, false);
}

void GLSLTransitionUnit::updateUniformsWithTransitionAttributes(RenderTransitionAttributes*) {}

void GLSLTransitionUnit::render(const TextureInfo* texture, float alpha, int32_t channel)
{
    // Written as a negated comparison so that a NaN alpha is turned away along with zero and
    // negative ones.
    if (!present(texture) || !(alpha > 0.0f)) return;
    glPushMatrix();
    // With blending on, channel 0 gives texture * alpha and a later channel adds target * (1 -
    // alpha). For a texture value of 0.4 over a target of 0.8 at alpha 0.25, that is 0.1 on
    // channel 0 and 0.1 + 0.6 = 0.7 on channel 1. At alpha 1 the result is the plain texture, the
    // same as with blending off.
    glBlendFunc(GL_CONSTANT_ALPHA, channel == 0 || alpha == 1.0f ? GL_ZERO : GL_ONE_MINUS_CONSTANT_ALPHA);
    glBlendColor(1.0f, 1.0f, 1.0f, alpha);
    const bool targetWasEnabled = glIsEnabled(texture->target);
    glEnable(texture->target);
    BindTextureInfo(texture);
    quad->draw();
    UnbindTextureInfo(texture);
    if (!targetWasEnabled) glDisable(texture->target);
    glPopMatrix();
}

void GLSLTransitionUnit::renderTransitionIntoRect(const PluginRect*, const TextureInfo* first,
                                                  const TextureInfo* second,
                                                  RenderTransitionAttributes* transitionAttributes, const float*)
{
    const float mix = transitionAttributes ? transitionAttributes->mix : 0.0f;
    // Only the exact ends skip the program; a mix of 0.001 already goes through it when both
    // pictures are there.
    if (transitionAttributes && (mix == 0.0f || mix == 1.0f)) {
        updateUniformsWithTransitionAttributes(transitionAttributes);
        glDepthMask(GL_FALSE);
        // The curve's value, not the mix itself, picks the picture: exactly 1 shows the second,
        // anything else the first. If that picture is missing, render returns and the target stays
        // as it was.
        render(TransitionCurveValue(mix, 1) == 1.0f ? second : first, 1.0f, 0);
        glDepthMask(GL_TRUE);
        return;
    }
    if (transitionAttributes && present(first) && present(second)) {
        glDepthMask(GL_FALSE);
        // Has to come before enable(): the unit's uniform setters switch the program off again
        // when they finish, so updating later would leave the quad drawn without it.
        updateUniformsWithTransitionAttributes(transitionAttributes);
        // Asked once, so that binding and unbinding use the same order even if a unit's answer
        // changes from frame to frame.
        const bool reversed = reverseTextures();
        enable();
        glActiveTexture(GL_TEXTURE0);
        BindTextureInfo(reversed ? second : first);
        glActiveTexture(GL_TEXTURE1);
        BindTextureInfo(reversed ? first : second);
        quad->draw();
        UnbindTextureInfo(reversed ? first : second);
        // Unbinding unit 1 first leaves unit 0 active at the end, which render relies on because
        // it binds without choosing a unit.
        glActiveTexture(GL_TEXTURE0);
        UnbindTextureInfo(reversed ? second : first);
        disable();
        glDepthMask(GL_TRUE);
        return;
    }
    // Both pictures can only get here without a transition record, so they are blended at 0.5
    // each. With a record, one picture at least is missing, and at mix 0.3 (unchanged by
    // translateWintrevelMix) a lone first picture is drawn at 0.7 and a lone second at 0.3.
    const float share = transitionAttributes ? translateWintrevelMix(mix) : 0.5f;
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    if (present(first) && present(second)) {
        // The first picture whole, the second laid over it at its share: a true crossfade. Drawing
        // the first at 1 - share as well would weigh it twice and darken the mix.
        render(first, 1.0f, 0);
        render(second, share, 1);
    } else if (present(first)) {
        render(first, 1.0f - share, 0);
    } else if (present(second)) {
        render(second, share, 0);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // Stages leave the blend colour white for the next one.
    glBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
}

bool GLSLTransitionUnit::foldsEffect(const FoldedEffect& effect)
{
    const GLSLTransitionAttributes* attributes = programAttributes();
    if (!effect.folds() || !attributes || programObject() == 0 || !drawsDecksFromPlanes()) return false;
    // The key is the address of the source, not its text, so the pointer must stay the same for an
    // answer to be found again. The tests above are not cached and run on each call.
    const auto known = _folds.find(effect.fragmentSource);
    if (known != _folds.end()) return known->second;
    const bool folds =
        UnitPlanesPrograms::foldsInto(attributes->vertexShaderSource, attributes->fragmentShaderSource, effect);
    _folds.emplace(effect.fragmentSource, folds);
    return folds;
}

bool GLSLTransitionUnit::buildsFromPlanes(const UnitPlanesPrograms::Decks& decks,
                                          const UnitPlanesPrograms::Effects& effects)
{
    const GLSLTransitionAttributes* attributes = programAttributes();
    if (!attributes || programObject() == 0) return false;
    if (!_planesPrograms) _planesPrograms = std::make_unique<UnitPlanesPrograms>();
    // Takes the same sources, decks, texture order and effects as the drawing below, but sets no
    // uniforms and draws nothing.
    return _planesPrograms->buildsForTransition(programObject(), attributes->vertexShaderSource,
                                                attributes->fragmentShaderSource, decks, reverseTextures(), effects);
}

bool GLSLTransitionUnit::renderTransitionFromPlanes(const UnitPlanesPrograms::Decks& decks,
                                                    RenderTransitionAttributes* transitionAttributes,
                                                    const UnitPlanesPrograms::Effects& effects, bool whole)
{
    const GLSLTransitionAttributes* attributes = programAttributes();
    if (!transitionAttributes || !attributes || programObject() == 0) return false;
    // The unit sets its uniforms on its own program, from which the values are copied.
    updateUniformsWithTransitionAttributes(transitionAttributes);
    if (!_planesPrograms) _planesPrograms = std::make_unique<UnitPlanesPrograms>();
    OnePictureSpans spans;
    const OpenGLQuad::OpenGLQuadAttributes* extent = quad->attributes();
    // The spans are asked for after the uniform update because they describe the picture as last
    // set up. One program covers the whole quad when the caller wants that, the unit knows no
    // spans or the quad has no extent.
    if (whole || !onePictureSpans(spans) || extent == nullptr) {
        if (!_planesPrograms->useForTransition(programObject(), attributes->vertexShaderSource,
                                               attributes->fragmentShaderSource, decks, reverseTextures(), effects))
            return false;
        UnitPlanesPrograms::drawQuad(*quad);
        return true;
    }
    // Each span with the program that reads what it shows; a pixel a span's edge might misjudge
    // (its centre within a pixel of the edge) goes to the program that reads both.
    const float length = spans.vertical ? extent->height : extent->width;
    // With a length of 1920 and spans of 600.4 and 900.2, the first picture alone covers 0 to 599,
    // both cover 599 to 902 and the second alone 902 to 1920. Using firstUntil as the lower bound
    // of secondFrom keeps the parts from overlapping, and the clamp to length cuts off spans that
    // end outside the quad.
    const float firstUntil = std::clamp(std::floor(spans.firstUntil - 1.0f), 0.0f, length);
    const float secondFrom = std::clamp(std::ceil(spans.secondFrom + 1.0f), firstUntil, length);
    using Only = UnitPlanesPrograms::Only;
    const struct {
        Only only;
        float from, to;
    } parts[] = {
        {Only::First, 0.0f, firstUntil}, {Only::Both, firstUntil, secondFrom}, {Only::Second, secondFrom, length}};
    bool drawn = false;
    for (const auto& part : parts) {
        // A part may be empty, for instance the last one when the second picture is nowhere alone;
        // no program is requested for it.
        if (!(part.to > part.from)) continue;
        if (!_planesPrograms->useForTransition(programObject(), attributes->vertexShaderSource,
                                               attributes->fragmentShaderSource, decks, reverseTextures(), effects,
                                               part.only)) {
            // The caller then draws the whole transition another way, over every pixel.
            return false;
        }
        drawn = true;
        const float across = spans.vertical ? extent->width : extent->height;
        // A part spans the quad's full breadth and runs from part.from to part.to along the other
        // axis. Texture coordinates equal the positions, so neighbouring parts continue one
        // another without a shift.
        const float x0 = spans.vertical ? 0.0f : part.from, x1 = spans.vertical ? across : part.to;
        const float y0 = spans.vertical ? part.from : 0.0f, y1 = spans.vertical ? part.to : across;
        glDepthMask(GL_FALSE);
        glBegin(GL_QUADS);
        glTexCoord2f(x0, y0);
        glVertex2f(x0, y0);
        glTexCoord2f(x0, y1);
        glVertex2f(x0, y1);
        glTexCoord2f(x1, y1);
        glVertex2f(x1, y1);
        glTexCoord2f(x1, y0);
        glVertex2f(x1, y0);
        glEnd();
        glDepthMask(GL_TRUE);
        DisableShader();
    }
    // Still false when every part was empty, as with a quad of zero length.
    return drawn;
}

}  // namespace prasket
