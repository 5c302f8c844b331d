// Ilvoreth: maps the picture's grey level through one row of the bundle's gradient image.
// Parameter 1 picks the row, parameter 2 shifts the grey level (wrapping past white).
#include <png.h>

#include <cmath>
#include <memory>
#include <vector>

#include "kit/EffectBase.h"
#include "kit/ShaderQuad.h"
#include "kit/TextureKit.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

// The gradient image as RGBA bytes, top row first; empty when it cannot be read.
struct GradientImage {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

GradientImage readGradients()
{
    GradientImage image;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    const std::string path = resourcesFolder() + "/Gradients.png";
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        logLine("Ilvoreth: cannot read " + path);
        return image;
    }
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
        logLine("Ilvoreth: cannot decode " + path);
        png_image_free(&png);
        return image;
    }
    image.width = png.width;
    image.height = png.height;
    image.pixels = std::move(pixels);
    return image;
}

class IlvorethPlugin : public EffectBase {
public:
    explicit IlvorethPlugin(PluginInitData*)
        : EffectBase(kPlainQueries), _gradients(readGradients()), _program("Ilvoreth", "Quad.vert", "Ilvoreth.frag")
    {
        if (!_program.valid()) return;
        _program.setSampler("theTexture", 0);
        _program.setSampler("theLookUp", 1);
        _uniforms = _program.uniforms({"theLookUpIndex", "theLookUpOffset"});
    }

    // The lookup texture lives from the first slot that begins to the last one that ends.
    void beginUsingSlot(uint32_t) override
    {
        if (_users++ == 0 && !_gradients.pixels.empty()) {
            _lookUp = std::make_unique<TextureKit>(
                TextureKit::nsImageCompatible(TextureKit::Kind::Texture2D, float(_gradients.width),
                                              float(_gradients.height), int32_t(_gradients.width * 4)));
            _lookUp->updateWithData(_gradients.pixels.data());
            _lookUp->unbind();
        }
    }
    void endUsingSlot(uint32_t) override
    {
        if (_users > 0 && --_users == 0) _lookUp.reset();
    }

    void renderEffect(PluginRenderData* renderData) override
    {
        if (!renderData || !_program.valid()) return;
        // Without its gradients the effect has nothing to map through: the picture passes.
        if (!_lookUp || !_lookUp->valid()) {
            renderData->helperRenderTextureTarget(0);
            return;
        }
        const float index = std::floor((float(_gradients.height) - 0.01f) * float(renderData->parameter(0))) + 0.5f;
        const float offset = float(renderData->parameter(1));
        drawProgramOverRect(
            *renderData, _program,
            [&] {
                glUniform1f(_uniforms[0], index);
                glUniform1f(_uniforms[1], offset);
            },
            [&] { _lookUp->bind(); }, [&] { _lookUp->unbind(); });
    }

private:
    GradientImage _gradients;
    GLSLProgram _program;
    std::vector<GLint> _uniforms;
    std::unique_ptr<TextureKit> _lookUp;
    uint32_t _users = 0;
};

const PluginClass kClass = effectClass<IlvorethPlugin, 2, 0x100>(
    "IlvorethPlugin", [] { return std::string("Ilvoreth"); }, [](uint32_t) { return 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
