// Dresmolt: cuts from texture 0 to texture 1 at the middle of the transition and hides the cut
// behind a broken-television look: rows torn sideways by a random line-sync signal, the picture
// rolling near the cut, dark scan bars crawling up. All of it is strongest at the middle and gone
// at both ends. Parameter 1 sets the strength.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "kit/GLErrors.h"
#include "kit/TransitionKit.h"
#include "kit/TextureKit.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

// A run bound of the line-sync walk: a share of the width in pixels, kept to 1..255 so that it
// can divide at every render width.
int runBound(float share, float width)
{
    return std::clamp(int(std::lround(share * width)), 1, 255);
}

// One slot's line-sync signal: 4 bytes per row, uploaded as a 1-pixel-wide texture.
struct LineSync {
    std::unique_ptr<TextureKit> kit;
    std::vector<uint8_t> signal;
};

class DresmoltPlugin : public TransitionUnit {
public:
    explicit DresmoltPlugin(PluginInitData* initData)
        : _outputSize(initData->size()),
          _lineSync(initData->numSlots()),
          _lastTimes(initData->numSlots(), 0.0),
          _yOffsets(initData->numSlots(), 0.0)
    {
        _program = std::make_unique<GLSLProgram>("EsquiralPlugin Scan Lines", "Quad.vert", "ScanLines.frag");
        if (!_program->valid()) return;
        _program->setSampler("tex", 0);
        _program->setSampler("distortionTex", 1);
        _uniforms = _program->uniforms({"distortionAmount", "width", "height", "vOffset"});
    }

    void beginUsingSlot(uint32_t slot) override
    {
        if (slot >= _lineSync.size()) return;
        _yOffsets[slot] = 0.0;
        LineSync& sync = _lineSync[slot];
        sync.kit = std::make_unique<TextureKit>(
            TextureKit::nsImageCompatible(TextureKit::Kind::Range, 1.0f, _outputSize.height, 4));
        drainGLErrors(__FILE__, __LINE__);
        // A flat signal: no row is torn until the first frame's walk.
        sync.signal.assign(size_t(4 * std::max(0.0f, _outputSize.height)), 128);
        sync.kit->updateWithData(sync.signal.data());
        sync.kit->unbind();
        drainGLErrors(__FILE__, __LINE__);
    }

    void endUsingSlot(uint32_t slot) override
    {
        if (slot >= _lineSync.size()) return;
        _lineSync[slot] = {};
    }

    void renderTransition(PluginRenderData* data) override
    {
        if (!data || !_program->valid()) return;
        const uint32_t slot = data->slot();
        if (slot >= _lineSync.size() || !_lineSync[slot].kit) return;
        const PluginRect r = data->rect();
        const float m = float(data->mix());
        const uint32_t shown = m >= 0.5f ? 1 : 0;

        const double now = data->renderTime();
        double step = now - _lastTimes[slot];
        if (step > 2.0 || step < 0.0) step = 1.0 / 60.0;
        _lastTimes[slot] = now;

        LineSync& sync = _lineSync[slot];
        walkSignal(sync.signal, r.width);
        sync.kit->updateWithData(sync.signal.data());
        sync.kit->unbind();
        glFlush();

        const float nearMiddle = 1.0f - std::fabs(2.0f * (m - 0.5f));
        const float strength = float(data->parameter(0));
        if (nearMiddle > 0.75f)
            _yOffsets[slot] = std::fmod(_yOffsets[slot] + 2.0 * 4.0 * (nearMiddle - 0.75f) * step, 1.0);
        else
            _yOffsets[slot] = 0.0;

        {
            DepthWrites depthWrites(false);
            _program->use();
            glUniform1f(_uniforms[0], strength * nearMiddle * r.width * 0.5f);
            glUniform1f(_uniforms[1], r.width);
            glUniform1f(_uniforms[2], r.height);
            glUniform1f(_uniforms[3], float(r.height * _yOffsets[slot]));
            data->bindTexture(shown);
            glActiveTexture(GL_TEXTURE1);
            sync.kit->bind();
            glQuad(r, r);
            sync.kit->unbind();
            glActiveTexture(GL_TEXTURE0);
            data->unbindTexture(shown);
            glUseProgram(0);

            renderScanBars(r, strength * nearMiddle * 0.5f, now);
        }
    }

private:
    // A bounded random walk over the bytes, continuing from the first byte of the last frame:
    // two run lengths (long and short) each hold a drift of -1, 0 or 1, plus noise of -2..2;
    // the walk bounces off 0 and 255.
    static void walkSignal(std::vector<uint8_t>& signal, float width)
    {
        if (signal.empty()) return;
        const int longRun = runBound(0.1f, width);
        const int shortRun = runBound(0.025f, width);
        int value = signal[0];
        int longCount = 0, shortCount = 0, longStep = 0, shortStep = 0;
        for (uint8_t& byte : signal) {
            if (longCount <= 0) {
                longCount = std::rand() % longRun;
                longStep = std::rand() % 3 - 1;
            }
            --longCount;
            if (shortCount <= 0) {
                shortCount = std::rand() % shortRun;
                shortStep = std::rand() % 3 - 1;
            }
            --shortCount;
            const int delta = longStep + shortStep + std::rand() % 5 - 2;
            value += delta;
            if (value < 0 || value > 255) {
                value -= 2 * delta;
                longStep = -longStep;
                shortStep = -shortStep;
            }
            value = std::clamp(value, 0, 255);
            byte = uint8_t(value);
        }
    }

    // Four dark bars crawling up by one spacing every 3 s.
    static void renderScanBars(const PluginRect& r, float opacity, double now)
    {
        BlendingOn blending;
        glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
        glBlendColor(1.0f, 1.0f, 1.0f, opacity);
        glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
        const float bar = 0.08f * r.width;
        const float spacing = (bar + r.height) / 3.5f;
        const float first = r.y - bar + spacing * float(std::fmod(now, 3.0)) / 3.0f;
        for (int i = 0; i < 4; ++i)
            glVQuad(r.x, first + spacing * float(i), r.width, bar);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }

    PluginSize _outputSize;
    std::unique_ptr<GLSLProgram> _program;
    std::vector<GLint> _uniforms;
    std::vector<LineSync> _lineSync;
    std::vector<double> _lastTimes;  // per slot: render time of the previous frame
    std::vector<double> _yOffsets;   // per slot: vertical roll, fraction of the height
};

const PluginClass kClass = transitionClass<DresmoltPlugin, 1, 0x100>(
    "DresmoltPlugin", [] { return std::string("Dresmolt"); }, [](uint32_t index) { return index == 0 ? 1.0 : 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
