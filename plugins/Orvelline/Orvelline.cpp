// Orvelline: a coloured curve of the audio spectrum over the picture, lows at the left. Parameter
// 1 is the height of the curve, parameter 2 its colour (black at 0, white at 1, a hue between).
#include "kit/AudioBands.h"
#include "kit/HSLColour.h"
#include "kit/BandPanels.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

// Draws the picture first and then one line strip over it, its height following the smoothed band
// levels. Colour, line width and texturing are read beforehand and put back after the strip.
class OrvellinePlugin : public AudioBandsEffect {
public:
    explicit OrvellinePlugin(PluginInitData*) : AudioBandsEffect(false, false) {}

    void renderEffect(PluginRenderData* renderData) override
    {
        if (!renderData) return;
        const std::optional<std::vector<double>> bands = bandsOrPlainPicture(*renderData);
        if (!bands) return;
        renderData->helperRenderTextureTarget(0);
        const PluginRect r = renderData->rect();
        const double height = renderData->parameter(0);
        const double hue = renderData->parameter(1);
        // Only the exact ends give black and white: 0.01 is already almost pure red, and 1 would
        // otherwise come out as the same red as hue 0.
        const std::array<float, 3> colour = hue == 0   ? std::array<float, 3>{0, 0, 0}
                                            : hue == 1 ? std::array<float, 3>{1, 1, 1}
                                                       : HSLToRGB(float(hue), 1.0f, 0.5f);
        GLfloat previous[4], lineWidth = 1;
        glGetFloatv(GL_CURRENT_COLOR, previous);
        glGetFloatv(GL_LINE_WIDTH, &lineWidth);
        const GLboolean texturing = glIsEnabled(GL_TEXTURE_RECTANGLE_ARB);
        // With texturing left on, the line would be coloured by a texture as well as by glColor4f.
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
        glPushMatrix();
        glEnable(GL_LINE_SMOOTH);
        glLineWidth(4.0f);
        glColor4f(colour[0], colour[1], colour[2], 1);
        glBegin(GL_LINE_STRIP);
        // The step is exactly 1/128, so the 129 points end at s = 1, on the right edge.
        for (int i = 0; i <= 128; ++i) {
            const double s = i * 0.0078125;
            const double v = smoothed(bands->data(), int(bands->size()), s, false);
            // A level of 0 sits a quarter of the way up; level 0.5 at height 0.5 adds another
            // quarter and reaches the middle.
            glVertex2f(float(r.x + s * r.width), float(r.y + r.height * 0.25 + v * r.height * height));
        }
        glEnd();
        glDisable(GL_LINE_SMOOTH);
        glPopMatrix();
        glLineWidth(lineWidth);
        glColor4fv(previous);
        if (texturing) glEnable(GL_TEXTURE_RECTANGLE_ARB);
    }
};

const PluginClass kClass = effectClass<OrvellinePlugin, 2, 0x100>(
    "OrvellinePlugin", [] { return std::string("Orvelline"); }, halfDefaults);

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
