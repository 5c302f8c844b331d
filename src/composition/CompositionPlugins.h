// Compositions used as effects and transitions: ISF files dropped into the composition folders
// (QCEffects for effects, QCTransitions for transitions) are registered at launch under their
// file names as effect or transition titles (QCPluginLoader), listed with their tags
// (QCPluginGroup), and played through the plug-in protocols by QuartzCompositionEffectPlugin,
// so the renderer drives them exactly like plug-in bundles. Each slot that uses a composition
// gets a composition source of its own; the host's pictures and values reach the composition
// through its published inputs: the keys Image1, Image2, Parameter1, Parameter2, Beat, Mix,
// HoldChannel and CutChannel, and the ISF conventions inputImage (a filter's picture),
// startImage, endImage and progress (a transition's).
//
// Threads: the loader runs on the main thread at launch; plug-in instances are made, driven and
// freed by the unit controllers on the thread that drives the renderer, with its context current.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "render/PluginGroup.h"
#include "sdk/PrasketPlugin.h"

namespace prasket {

class CompositionSource;
struct UnitSources;

enum : uint32_t {
    kCompositionTypeEffect = 0,
    kCompositionTypeTransition = 1,
};

// One composition file as a plug-in; fixed after creation.
struct QCPluginData {
    QCPluginData(const std::string& path, uint32_t type);

    uint32_t compositionType() const { return _compositionType; }
    const std::string& compositionPath() const { return _compositionPath; }
    const std::string& compositionTitle() const { return _compositionTitle; }
    bool loadOnDemand() const { return _loadOnDemand; }
    bool singleInstance() const { return _singleInstance; }
    bool requiresDepthBuffer() const { return _requiresDepthBuffer; }
    uint32_t numParameters() const { return _numParameters; }
    double defaultParameter(uint32_t index) const { return index < _numParameters ? _defaultParameters[index] : 0.0; }

    uint32_t _compositionType;
    std::string _compositionPath;
    std::string _compositionTitle;  // the file name without its extension
    bool _loadOnDemand = true;
    bool _singleInstance = false;
    bool _requiresDepthBuffer = true;
    uint32_t _numParameters = 2;
    std::array<double, 2> _defaultParameters{0.0, 0.0};
};

class QuartzCompositionEffectPlugin final : public PrasketPlugin, public EffectPlugin, public TransitionPlugin {
public:
    // The inputs the plug-in sets, by index.
    enum : uint32_t {
        kInputImage1,
        kInputImage2,
        kInputParameter1,
        kInputParameter2,
        kInputBeat,
        kInputMix,
        kInputHoldChannel,
        kInputCutChannel,
        kInputPath,
        kNumSupportedInputs
    };
    static const char* keyForSupportedInput(uint32_t input);
    static const PluginClass& pluginClass();

    QuartzCompositionEffectPlugin(PluginInitData* initData, std::shared_ptr<QCPluginData> data);
    ~QuartzCompositionEffectPlugin() override;

    void beginUsingSlot(uint32_t slot) override;
    void endUsingSlot(uint32_t slot) override;
    bool respondsToQuery(uint32_t code) override;
    PluginObject queryObject(uint32_t code) override;
    EffectPlugin* asEffectPlugin() override { return this; }
    TransitionPlugin* asTransitionPlugin() override { return this; }
    void renderEffect(PluginRenderData* renderData) override { renderPluginMediaSources(renderData); }
    void renderTransition(PluginRenderData* renderData) override { renderPluginMediaSources(renderData); }

    bool hasInput(uint32_t input) const { return input < kNumSupportedInputs && _hasInput[input]; }
    // The slot's source; null when the slot has none.
    CompositionSource* sourceInSlot(uint32_t slot) const;
    const QCPluginData& pluginData() const { return *_pluginData; }

private:
    void attemptToCreateRendererInSlot(uint32_t slot);
    void attemptToDeleteRendererInSlot(uint32_t slot);
    void renderPluginMediaSources(PluginRenderData* renderData);
    void setNumber(CompositionSource& source, uint32_t input, const char* conventionKey, double value);

    std::shared_ptr<QCPluginData> _pluginData;
    PluginSize _size;
    uint32_t _numSlots;
    std::vector<std::shared_ptr<CompositionSource>> _mediaSources;
    int32_t _singleInstanceReferenceCount = 0;
    std::array<bool, kNumSupportedInputs> _hasInput{};
};

// The maker the unit controllers call for each composition in a group.
std::unique_ptr<PrasketPlugin> makeCompositionPlugin(PluginInitData* initData,
                                                     const std::shared_ptr<QCPluginData>& data);

class QCPluginLoader {
public:
    QCPluginLoader();
    const std::shared_ptr<QCPluginGroup>& pluginGroupFX() const { return _pluginGroupFX; }
    const std::shared_ptr<QCPluginGroup>& pluginGroupTransitions() const { return _pluginGroupTransitions; }

    // Registers the composition under its title in the group's registry and adds it to the
    // group; a title already registered is logged and the file skipped.
    void activatePlugin(const std::string& path, QCPluginGroup& group);
    // Every ".fs" file of the folder, in the order the file system lists them.
    void loadPluginsAtPath(const std::string& folder, QCPluginGroup& group);
    // The effect folders into the effect group, then the transition folders.
    void loadPlugins(const std::vector<std::string>& effectFolders, const std::vector<std::string>& transitionFolders);

private:
    std::shared_ptr<QCPluginGroup> _pluginGroupFX;
    std::shared_ptr<QCPluginGroup> _pluginGroupTransitions;
};

// At launch, after the bundle plug-ins: loads the compositions of the user's folders
// (<settings>/Plug-Ins/QCEffects and QCTransitions) and of the system plug-in folder's, and
// hands the groups to the unit sources.
void registerCompositionPlugins(UnitSources& sources);

}  // namespace prasket
