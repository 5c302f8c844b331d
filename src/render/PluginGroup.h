// The unit sources the unit controllers build from, besides their own built-in units:
//
// PluginGroup lists accepted plug-in classes with their tags, in order of acceptance; the plug-in
// loader fills it at launch and the controllers make one instance of each class per build.
// QCPluginGroup lists the loaded compositions with their tags; the composition runtime that fills
// it also gives the function that makes a composition plug-in from a record.
//
// Filled on the main thread at launch, before the display link starts, and only read afterwards
// (by the thread that drives the renderer), so no lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "sdk/PrasketPlugin.h"

namespace prasket {

class PluginGroup {
public:
    void addPluginClass(const PluginClass* pluginClass, uint32_t tag)
    {
        _pluginClasses.push_back(pluginClass);
        _pluginTags.push_back(tag);
    }
    const std::vector<const PluginClass*>& pluginClasses() const { return _pluginClasses; }
    const std::vector<uint32_t>& pluginTags() const { return _pluginTags; }
    size_t count() const { return _pluginClasses.size(); }
    const PluginClass* pluginClassAtIndex(size_t index) const { return _pluginClasses.at(index); }
    uint32_t tagAtIndex(size_t index) const { return _pluginTags.at(index); }

private:
    std::vector<const PluginClass*> _pluginClasses;
    std::vector<uint32_t> _pluginTags;
};

// One loaded composition; defined by the composition runtime.
struct QCPluginData;

class QCPluginGroup {
public:
    // Makes a composition used as an effect or transition; null when it cannot be made.
    using PluginMaker =
        std::function<std::unique_ptr<PrasketPlugin>(PluginInitData*, const std::shared_ptr<QCPluginData>&)>;

    explicit QCPluginGroup(PluginMaker maker) : _maker(std::move(maker)) {}

    void addPluginData(std::shared_ptr<QCPluginData> data, uint32_t tag)
    {
        _qcPluginData.push_back(std::move(data));
        _qcPluginTags.push_back(tag);
    }
    const std::vector<std::shared_ptr<QCPluginData>>& qcPluginData() const { return _qcPluginData; }
    const std::vector<uint32_t>& qcPluginTags() const { return _qcPluginTags; }
    size_t count() const { return _qcPluginData.size(); }
    std::unique_ptr<PrasketPlugin> makePlugin(PluginInitData* initData, size_t index) const
    {
        return _maker ? _maker(initData, _qcPluginData.at(index)) : nullptr;
    }

private:
    PluginMaker _maker;
    std::vector<std::shared_ptr<QCPluginData>> _qcPluginData;
    std::vector<uint32_t> _qcPluginTags;
};

}  // namespace prasket
