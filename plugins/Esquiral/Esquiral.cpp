// Esquiral: a badly tuned television. Scan lines, a wobbling horizontal line sync made of a
// random walk, a vertical roll and dark bars rolling up through the picture. Parameter 1 is the
// amount of distortion (the roll starts above 0.9), parameter 2 the brightness of the dimmed
// lines.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "kit/EffectBase.h"
#include "kit/GLErrors.h"
#include "kit/ShaderQuad.h"
#include "kit/TextureKit.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

// The longest run of one walk direction, as a share of the width, kept to what an 8-bit run
// counter holds (at least 1, so a narrow picture still draws a run length).
uint8_t runLimit(float width, float share)
{
    return uint8_t(std::clamp(std::lround(width * share), 1L, 255L));
}

// Per slot: the line-sync column (one byte quadruple per picture row, only red is read, 128
// means no shift), the time of the last frame and the roll offset 0..1.
struct SlotState {
    std::unique_ptr<TextureKit> lineSync;
    std::vector<uint8_t> bytes;
    double lastTime = 0;
    double yOffset = 0;
};

class EsquiralPlugin : public EffectBase {
public:
    explicit EsquiralPlugin(PluginInitData* initData)
        : EffectBase(kPlainQueries),
          _outputSize(initData ? initData->size() : PluginSize{}),
          _slots(initData ? initData->numSlots() : 0),
          _program("EsquiralPlugin Scan Lines", "Quad.vert", "Esquiral.frag")
    {
        if (!_program.valid()) return;
        _program.setSampler("tex", 0);
        _program.setSampler("distortionTex", 1);
        _uniforms = _program.uniforms({"amount", "distortionAmount", "width", "height", "vOffset"});
    }

    void beginUsingSlot(uint32_t slot) override
    {
        if (slot >= _slots.size()) return;
        SlotState& state = _slots[slot];
        state.yOffset = 0;
        state.lineSync = std::make_unique<TextureKit>(
            TextureKit::nsImageCompatible(TextureKit::Kind::Range, 1, _outputSize.height, 4));
        drainGLErrors(__FILE__, __LINE__);
        state.bytes.assign(size_t(state.lineSync->height()) * 4, 128);
        state.lineSync->updateWithData(state.bytes.data());
        state.lineSync->unbind();
        drainGLErrors(__FILE__, __LINE__);
    }
    void endUsingSlot(uint32_t slot) override
    {
        if (slot >= _slots.size()) return;
        _slots[slot].lineSync.reset();
        _slots[slot].bytes.clear();
    }

    void renderEffect(PluginRenderData* renderData) override
    {
        if (!renderData || !_program.valid()) return;
        const uint32_t slot = renderData->slot();
        if (slot >= _slots.size() || !_slots[slot].lineSync) return;
        SlotState& state = _slots[slot];
        const PluginRect r = renderData->rect();
        const double t = renderData->renderTime();
        const double p0 = renderData->parameter(0);
        double dt = t - state.lastTime;
        if (dt > 2 || dt < 0) dt = 1.0 / 60.0;
        state.lastTime = t;

        walkLineSync(state.bytes, r.width);
        state.lineSync->updateWithData(state.bytes.data());
        state.lineSync->unbind();

        if (p0 > 0.9) {
            const double k = (p0 - 0.9) / 0.1;
            state.yOffset = std::fmod(2 * k * dt + state.yOffset, 1.0);
        } else {
            state.yOffset = 0;
        }
        drawProgramOverRect(
            *renderData, _program,
            [&] {
                glUniform1f(_uniforms[0], float(1 - renderData->parameter(1)));
                glUniform1f(_uniforms[1], float(p0 * r.width * 0.5));
                glUniform1f(_uniforms[2], r.width);
                glUniform1f(_uniforms[3], r.height);
                glUniform1f(_uniforms[4], float(r.height * state.yOffset));
            },
            [&] { state.lineSync->bind(); }, [&] { state.lineSync->unbind(); });
        drawRollingBars(r, t, p0);
    }

private:
    // A random walk of the line-sync bytes made of two runs of steps (a long and a short one),
    // plus a little noise, bouncing off 0 and 255.
    static void walkLineSync(std::vector<uint8_t>& bytes, float width)
    {
        if (bytes.empty()) return;
        const uint8_t longest = runLimit(width, 0.1f), shortest = runLimit(width, 0.025f);
        int value = bytes[0];
        uint8_t count1 = 0, count2 = 0;
        int8_t step1 = 0, step2 = 0;
        for (uint8_t& byte : bytes) {
            if (count1 == 0) {
                count1 = uint8_t(std::rand() % longest);
                step1 = int8_t(std::rand() % 3 - 1);
            }
            --count1;
            if (count2 == 0) {
                count2 = uint8_t(std::rand() % shortest);
                step2 = int8_t(std::rand() % 3 - 1);
            }
            --count2;
            const int step = step1 + step2 + std::rand() % 5 - 2;
            value += step;
            if (value < 0 || value > 255) {
                value -= 2 * step;
                step1 = int8_t(-step1);
                step2 = int8_t(-step2);
            }
            byte = uint8_t(std::clamp(value, 0, 255));
        }
    }

    // Four dark bars rolling up through the picture once every three seconds, as opaque as half
    // the distortion.
    static void drawRollingBars(const PluginRect& r, double t, double p0)
    {
        GLfloat colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        const GLboolean texturing = glIsEnabled(GL_TEXTURE_RECTANGLE_ARB);
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
        glDepthMask(GL_FALSE);
        {
            SavedBlending saved;
            glEnable(GL_BLEND);
            glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
            glBlendColor(1, 1, 1, float(p0 * 0.5));
            glColor4f(0, 0, 0, 1);
            const float barHeight = r.width * 0.08f;
            const float spacing = (barHeight + r.height) / 3.5f;
            const float phase = float(std::fmod(t, 3.0));
            float y = r.y - barHeight + spacing * phase / 3;
            for (int bar = 0; bar < 4; ++bar, y += spacing)
                glVQuad(r.x, y, r.width, barHeight);
        }
        glColor4fv(colour);
        if (texturing) glEnable(GL_TEXTURE_RECTANGLE_ARB);
        glDepthMask(GL_TRUE);
    }

    PluginSize _outputSize;
    std::vector<SlotState> _slots;
    GLSLProgram _program;
    std::vector<GLint> _uniforms;
};

const PluginClass kClass = effectClass<EsquiralPlugin, 2, 0x100>(
    "EsquiralPlugin", [] { return std::string("Esquiral"); }, [](uint32_t index) { return index == 1 ? 0.5 : 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
