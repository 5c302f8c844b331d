/*
 * Registers composition files as effect and transition titles and plays them through a
 * CompositionSource in each slot. At launch registerCompositionPlugins runs the loader, which gets
 * a tag for a file's title and stores the file's data under it in one of two groups.
 * makeCompositionPlugin later builds an instance from that data. The host brackets the use of a
 * slot with beginUsingSlot and endUsingSlot, which by default create and drop its source. A render
 * call in between sets the inputs, then the time, and draws the finished texture as a quad, with
 * the host's GL state put back afterwards.
 */
#include "composition/CompositionPlugins.h"

#include <epoxy/gl.h>

#include <cassert>
#include <filesystem>
#include <system_error>

#include "composition/CompositionSource.h"
#include "core/DebugLogger.h"
#include "effects/BuiltInEffects.h"
#include "effects/EffectUtils.h"
#include "platform/StandardPaths.h"
#include "render/TransitionUtils.h"
#include "render/UnitStages.h"

namespace prasket {

namespace {

// Memory for the frames each slot's composition keeps.
constexpr uint32_t kSlotVideoMemoryMB = 10;

// GL state a composition may change in the host's target: current, line, polygon, pixel mode,
// lighting, depth, stencil, viewport, transform, enable, colour buffer, hint, evaluator,
// texture, scissor and multisample.
constexpr GLbitfield kSavedAttributes = 0x200DFD6D;

// Indexed by the kInput... enum of the class, so the order here must follow the enum; a swapped
// pair would send values to the wrong input without any error.
const char* const kSupportedInputKeys[QuartzCompositionEffectPlugin::kNumSupportedInputs] = {
    "Image1", "Image2", "Parameter1", "Parameter2", "Beat", "Mix", "HoldChannel", "CutChannel", "Path"};

// Drops the folders and the last extension alone: "/fx/Glow.fs" gives "Glow", "/fx/Glow.v2.fs"
// gives "Glow.v2".
std::string titleOfPath(const std::string& path)
{
    return std::filesystem::path(path).stem().string();
}

// Stands in the class descriptor where a bundle plug-in has its real maker. It stops a build with
// asserts and yields null in one without them.
PrasketPlugin* incorrectInit(PluginInitData*)
{
    assert(false && "Error: incorrect init used");
    return nullptr;
}

}  // namespace

QCPluginData::QCPluginData(const std::string& path, uint32_t type)
    : _compositionType(type), _compositionPath(path), _compositionTitle(titleOfPath(path))
{
}

const char* QuartzCompositionEffectPlugin::keyForSupportedInput(uint32_t input)
{
    // The bound check also makes the key list's length private to this code: an index past the end
    // gives null.
    return input < kNumSupportedInputs ? kSupportedInputKeys[input] : nullptr;
}

const PluginClass& QuartzCompositionEffectPlugin::pluginClass()
{
    // Built on the first call and shared from then on, so its address can be registered with the
    // effect titles and stays valid for the run.
    static const PluginClass descriptor = [] {
        PluginClass c;
        c.className = "QuartzCompositionEffectPlugin";
        c.conformsToPrasketPlugin = true;
        c.conformsToEffectPlugin = true;
        c.conformsToTransitionPlugin = true;
        c.name = [] { return std::string("QuartzCompositionEffectPlugin"); };
        c.numParameters = [] { return uint32_t(2); };
        c.defaultParameter = [](uint32_t) { return 0.0; };
        c.SDKVersion = [] { return uint32_t(0x120); };
        // A composition needs its file: the unit controllers make instances through the maker.
        c.initWithPluginInitData = incorrectInit;
        return c;
    }();
    return descriptor;
}

// A null initData gives an empty size and no slots, so such an instance never gets a source. The
// data, however, must not be null: the body reads it at once. _mediaSources is sized from
// _numSlots, which is why _numSlots has to stay declared before it.
QuartzCompositionEffectPlugin::QuartzCompositionEffectPlugin(PluginInitData* initData,
                                                             std::shared_ptr<QCPluginData> data)
    : _pluginData(std::move(data)),
      _size(initData ? initData->size() : PluginSize{}),
      _numSlots(initData ? initData->numSlots() : 0),
      _mediaSources(_numSlots)
{
    // Without load on demand the sources are made here and live as long as the instance, since
    // beginUsingSlot and endUsingSlot then return without doing anything. A single instance keeps
    // its one source in slot 0.
    if (!_pluginData->loadOnDemand()) {
        if (_pluginData->singleInstance()) {
            attemptToCreateRendererInSlot(0);
        } else {
            for (uint32_t slot = 0; slot < _numSlots; ++slot)
                attemptToCreateRendererInSlot(slot);
        }
    }
}

QuartzCompositionEffectPlugin::~QuartzCompositionEffectPlugin() = default;

CompositionSource* QuartzCompositionEffectPlugin::sourceInSlot(uint32_t slot) const
{
    return slot < _numSlots ? _mediaSources[slot].get() : nullptr;
}

void QuartzCompositionEffectPlugin::attemptToCreateRendererInSlot(uint32_t slot)
{
    // A filled slot keeps its source, so a repeated begin neither reloads the file nor restarts
    // the composition.
    if (slot >= _numSlots || _mediaSources[slot]) return;
    std::string error;
    auto source = CompositionSource::open(_pluginData->compositionPath(), Size{_size.width, _size.height},
                                          kSlotVideoMemoryMB, &error);
    if (!source) {
        // The slot stays empty after a failure. Rendering then skips it, and the next begin for
        // the slot tries the file again.
        DebugLogger::logMessage("Composition " + _pluginData->compositionTitle() + " cannot be played: " + error);
        return;
    }
    // One set of flags serves all slots. That holds because they open the same file and so publish
    // the same inputs.
    for (uint32_t input = 0; input < kNumSupportedInputs; ++input) {
        // Path is a text, which ISF inputs cannot take.
        _hasInput[input] = input != kInputPath && source->publishes(kSupportedInputKeys[input]);
    }
    _mediaSources[slot] = std::move(source);
}

void QuartzCompositionEffectPlugin::attemptToDeleteRendererInSlot(uint32_t slot)
{
    if (slot < _numSlots) _mediaSources[slot].reset();
}

void QuartzCompositionEffectPlugin::beginUsingSlot(uint32_t slot)
{
    if (!_pluginData->loadOnDemand()) return;
    if (_pluginData->singleInstance()) {
        attemptToCreateRendererInSlot(0);
        // Counts users even when the creation failed, so that begin and end stay balanced. With
        // slots 0 and 2 in use the count is 2; the first end leaves 1 and the source stays, the
        // second leaves 0 and frees it.
        ++_singleInstanceReferenceCount;
    } else {
        attemptToCreateRendererInSlot(slot);
    }
}

void QuartzCompositionEffectPlugin::endUsingSlot(uint32_t slot)
{
    if (!_pluginData->loadOnDemand()) return;
    if (_pluginData->singleInstance()) {
        // An end without a begin must not take the count below zero, or a later begin would bring
        // it to 0 instead of 1 and the next end would come out wrong.
        if (_singleInstanceReferenceCount > 0) --_singleInstanceReferenceCount;
        if (_singleInstanceReferenceCount == 0) attemptToDeleteRendererInSlot(0);
    } else {
        attemptToDeleteRendererInSlot(slot);
    }
}

bool QuartzCompositionEffectPlugin::respondsToQuery(uint32_t code)
{
    // Has to name the same codes that queryObject answers; for other codes queryObject returns an
    // empty object.
    return code == kQueryContinuous || code == kQueryDepthBuffer || code == kQueryManipulatesView;
}

PluginObject QuartzCompositionEffectPlugin::queryObject(uint32_t code)
{
    if (code == kQueryContinuous) return PluginObject::boolean(false);
    if (code == kQueryDepthBuffer) return PluginObject::boolean(_pluginData->requiresDepthBuffer());
    if (code == kQueryManipulatesView) return PluginObject::boolean(true);
    return {};
}

void QuartzCompositionEffectPlugin::setNumber(CompositionSource& source, uint32_t input, const char* conventionKey,
                                              double value)
{
    // A value can go out under two names: the program's own key, when the composition publishes
    // it, and the ISF convention name, which is tried without asking and whose result is ignored.
    if (hasInput(input)) source.setNamedValue(kSupportedInputKeys[input], value);
    if (conventionKey) source.setNamedValue(conventionKey, value);
}

void QuartzCompositionEffectPlugin::renderPluginMediaSources(PluginRenderData* renderData)
{
    if (!renderData || _mediaSources.empty()) return;
    // A single instance draws from slot 0 whichever slot the host asks for, matching where
    // beginUsingSlot put the source.
    const uint32_t slot = _pluginData->singleInstance() ? 0 : renderData->slot();
    CompositionSource* source = sourceInSlot(slot);
    if (!source) return;
    const bool transition = _pluginData->compositionType() == kCompositionTypeTransition;
    const double renderTime = renderData->renderTime();
    const PluginRect rect = renderData->rect();

    setNumber(*source, kInputParameter1, nullptr, renderData->parameter(0));
    setNumber(*source, kInputParameter2, nullptr, renderData->parameter(1));
    if (transition) {
        setNumber(*source, kInputMix, "progress", renderData->mix());
        setNumber(*source, kInputHoldChannel, nullptr, double(renderData->holdChannel()));
        setNumber(*source, kInputCutChannel, nullptr, double(renderData->cutChannel()));
    }
    const PluginObject beat = renderData->extendedQuery(PluginObject::number(double(kExtendedQueryBeat)),
                                                        PluginObject::number(renderData->channelForSlot(slot)));
    // If the host has no number to give, the Beat input keeps the value of the frame before.
    if (beat.isNumber()) setNumber(*source, kInputBeat, nullptr, beat.numberValue());

    glPushAttrib(kSavedAttributes);
    GLint framebuffer = 0, renderbuffer = 0;
    // glPushAttrib does not cover framebuffer and renderbuffer bindings, so they are read here and
    // bound again by hand at the end.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    if (_pluginData->requiresDepthBuffer()) glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    glEnable(GL_BLEND);
    if (_pluginData->requiresDepthBuffer()) glDepthMask(GL_TRUE);

    const Size pictureSize{_size.width, _size.height};
    const IsfImage first{GLuint(renderData->textureID(0)), pictureSize, false};
    if (hasInput(kInputImage1)) source->setNamedImage(kSupportedInputKeys[kInputImage1], first);
    // The same picture goes to Image1 and to the convention name, so a composition written for
    // either finds it. A transition reads it as startImage, an effect as inputImage.
    source->setNamedImage(transition ? "startImage" : "inputImage", first);
    if (transition) {
        const IsfImage second{GLuint(renderData->textureID(1)), pictureSize, false};
        if (hasInput(kInputImage2)) source->setNamedImage(kSupportedInputKeys[kInputImage2], second);
        source->setNamedImage("endImage", second);
    }

    glFlush();
    // Must come after the inputs and before bindFrame, which renders the composition at the time
    // set here. Media and system time are the same instant, at normal speed.
    source->setMediaTime(renderTime, kTimeLogicAbsolute, renderTime, kTimeLogicAbsolute, 1.0);
    // When the composition cannot draw, nothing is bound and the quad is left out, but the state
    // below is still restored.
    if (source->bindFrame(0)) {
        glEnable(GL_TEXTURE_RECTANGLE);
        glBegin(GL_QUADS);
        // Rectangle textures are addressed in texels, not 0 to 1, and the corners use the size of
        // the rect. The picture is therefore drawn one to one: a 640 by 480 picture in a 320 by
        // 240 rect shows its first 320 by 240 texels, not a reduced whole.
        glTexCoord2f(0.0f, 0.0f);
        glVertex2f(rect.x, rect.y);
        glTexCoord2f(0.0f, rect.height);
        glVertex2f(rect.x, rect.y + rect.height);
        glTexCoord2f(rect.width, rect.height);
        glVertex2f(rect.x + rect.width, rect.y + rect.height);
        glTexCoord2f(rect.width, 0.0f);
        glVertex2f(rect.x + rect.width, rect.y);
        glEnd();
        source->unbindFrame(0);
    }

    if (_pluginData->requiresDepthBuffer()) {
        glDepthMask(GL_FALSE);
        glBindRenderbuffer(GL_RENDERBUFFER, GLuint(renderbuffer));
    }
    // Rebound before glPopAttrib because the colour buffer group includes the draw buffer, which
    // belongs to the framebuffer bound at that moment.
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
    glPopAttrib();
}

std::unique_ptr<PrasketPlugin> makeCompositionPlugin(PluginInitData* initData,
                                                     const std::shared_ptr<QCPluginData>& data)
{
    // The constructor reads the data unchecked, so a null one is turned away here.
    if (!data) return nullptr;
    return std::make_unique<QuartzCompositionEffectPlugin>(initData, data);
}

QCPluginLoader::QCPluginLoader()
    : _pluginGroupFX(std::make_shared<QCPluginGroup>(makeCompositionPlugin)),
      _pluginGroupTransitions(std::make_shared<QCPluginGroup>(makeCompositionPlugin))
{
}

void QCPluginLoader::activatePlugin(const std::string& path, QCPluginGroup& group)
{
    // The group's identity decides the kind: anything but the effect group is treated as
    // transitions.
    const bool effect = &group == _pluginGroupFX.get();
    auto data = std::make_shared<QCPluginData>(path, effect ? kCompositionTypeEffect : kCompositionTypeTransition);
    // Refers to a string inside data, so the title has to be registered before data is moved into
    // the group.
    const std::string& title = data->compositionTitle();
    if (effect) {
        EffectUtils& titles = EffectUtils::sharedEffectUtils();
        // The first file with a title wins. Effects and transitions ask separate registries, so an
        // effect and a transition may share a name.
        if (titles.titleExists(title)) {
            DebugLogger::logMessage("QC Plug-In Error [" + path + "]: An effect plug-in with the name " + title +
                                    " already exists.");
            return;
        }
        const uint32_t tag = titles.addTitle(title, &QuartzCompositionEffectPlugin::pluginClass());
        group.addPluginData(std::move(data), tag);
    } else {
        TransitionUtils& titles = TransitionUtils::sharedTransitionUtils();
        if (titles.titleExists(title)) {
            DebugLogger::logMessage("QC Plug-In Error [" + path + "]: A transition plug-in with the name " + title +
                                    " already exists.");
            return;
        }
        const uint32_t tag = titles.addTitle(title);
        group.addPluginData(std::move(data), tag);
    }
}

void QCPluginLoader::loadPluginsAtPath(const std::string& folder, QCPluginGroup& group)
{
    std::error_code error;
    // Passing the error code keeps a missing or unreadable folder from throwing. Subfolders are
    // not entered.
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return;  // a missing folder has no compositions
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (error) break;
        const std::filesystem::path& path = entries->path();
        // The comparison is case-sensitive: "Glow.FS" is passed over here, although
        // CompositionSource::open would accept it.
        if (path.extension() == ".fs") activatePlugin(path.string(), group);
    }
}

void QCPluginLoader::loadPlugins(const std::vector<std::string>& effectFolders,
                                 const std::vector<std::string>& transitionFolders)
{
    for (const std::string& folder : effectFolders)
        loadPluginsAtPath(folder, *_pluginGroupFX);
    for (const std::string& folder : transitionFolders)
        loadPluginsAtPath(folder, *_pluginGroupTransitions);
}

void registerCompositionPlugins(UnitSources& sources)
{
    const std::string user = platform::settingsFolder() + "/Plug-Ins/";
    const std::string system = platform::systemPlugInsFolder() + "/";
    // The built-in effects keep their tags; compositions come after them.
    registerBuiltInEffectTitles();
    QCPluginLoader loader;
    // The user's folders come first, so a user's composition takes a title before a system one of
    // the same name, which is then skipped.
    loader.loadPlugins({user + "QCEffects", system + "QCEffects"}, {user + "QCTransitions", system + "QCTransitions"});
    // The loader ends with this function; the shared pointers keep its groups alive.
    sources.effectCompositions = loader.pluginGroupFX();
    sources.transitionCompositions = loader.pluginGroupTransitions();
}

}  // namespace prasket
