// Lorvantis: both pictures show as a 3 x 3 wall of miniatures while the transition runs; each
// cell switches from the outgoing to the incoming picture when the progress passes its delay.
// The delays come from the sequences in the bundle's Sequences.xml; parameter 1 picks one.
#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/TransitionKit.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

using Sequence = std::array<float, 9>;

// The delays of one `sequence` element: a child named with four characters and then the cell
// number 1..9 holds that cell's delay, clamped to 0..1; other children are ignored.
Sequence eatSequenceXML(const pugi::xml_node& node)
{
    Sequence delays{};
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() != pugi::node_element) continue;
        const std::string name = child.name();
        if (name.size() < 5) continue;
        char* end = nullptr;
        const long cell = std::strtol(name.c_str() + 4, &end, 10);
        if (*end != '\0' || cell < 1 || cell > 9) continue;
        delays[size_t(cell - 1)] = std::clamp(std::strtof(child.child_value(), nullptr), 0.0f, 1.0f);
    }
    return delays;
}

// Every `sequence` element under the root `sequences`, in document order. Comments, whitespace
// and stray elements between them are passed over (the stray elements with a line on the log),
// so a hand-edited file never stops the plug-in from loading.
std::vector<Sequence> loadSequences()
{
    std::vector<Sequence> sequences;
    const std::string path = resourcesFolder() + "/Sequences.xml";
    pugi::xml_document document;
    if (!document.load_file(path.c_str())) return sequences;
    const pugi::xml_node root = document.document_element();
    if (std::string(root.name()) != "sequences") return sequences;
    for (const pugi::xml_node& child : root.children()) {
        if (child.type() != pugi::node_element) continue;
        if (std::string(child.name()) != "sequence") {
            logLine("Error: not sequence XML node.");
            continue;
        }
        sequences.push_back(eatSequenceXML(child));
    }
    return sequences;
}

class LorvantisPlugin : public TransitionUnit {
public:
    explicit LorvantisPlugin(PluginInitData*) : _sequences(loadSequences()) {}

    void renderTransition(PluginRenderData* data) override
    {
        if (!data || drawRestingDeck(*data)) return;
        if (_sequences.empty()) return;
        const size_t index = size_t((float(_sequences.size()) - 0.01f) * float(unitParameter(*data, 0)));
        const Sequence& sequence = _sequences[index];
        const bool held1 = data->holdChannel() == 1;
        const float m = float(data->mix());
        const float t = held1 ? 1.0f - m : m;
        const PluginRect r = data->rect();
        glPushMatrix();
        renderTextureGrid(*data, 0, t, !held1, r, sequence);
        renderTextureGrid(*data, 1, t, held1, r, sequence);
        glPopMatrix();
    }

private:
    // The picture into every cell whose delay the progress has not passed (lower) or has.
    static void renderTextureGrid(PluginRenderData& data, uint32_t texture, float t, bool lower, const PluginRect& r,
                                  const Sequence& delays)
    {
        data.bindTexture(texture);
        for (uint32_t cell = 0; cell < 9; ++cell)
            if (lower ? t <= delays[cell] : t > delays[cell]) glQuad(r, wallCell(cell, r));
        data.unbindTexture(texture);
    }

    std::vector<Sequence> _sequences;
};

const PluginClass kClass = transitionClass<LorvantisPlugin, 1, 0x100>(
    "LorvantisPlugin", [] { return std::string("Lorvantis"); }, [](uint32_t) { return 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
