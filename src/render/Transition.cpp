/*
 * Gives transitions a shared quad and a common way in from the plugin interface. The quad is made
 * at the first draw and kept until the size changes or the GL clean-up drops it. Rendering unpacks
 * the render data into a rect, two textures, one value and an optional record, then hands them to
 * renderTransitionIntoRect.
 */
#include "render/Transition.h"

#include "render/InternalRenderData.h"

namespace prasket {

Transition::Transition(const PluginSize* size)
{
    setSize(size);
}

Transition::~Transition() = default;

std::unique_ptr<OpenGLQuad> Transition::makeQuad() const
{
    const Size size{_defaultQuadSize.width, _defaultQuadSize.height};
    return std::make_unique<OpenGLQuad>(size, size, false);
}

void Transition::setSize(const PluginSize* size)
{
    if (!size) return;
    if (size->width == _defaultQuadSize.width && size->height == _defaultQuadSize.height) return;
    _defaultQuadSize = *size;
    // Without a quad there is nothing to replace; the first draw makes one at the size just
    // stored.
    if (_defaultQuad) _defaultQuad = makeQuad();
}

void Transition::renderDefaultQuad(int32_t)
{
    if (!_defaultQuad) _defaultQuad = makeQuad();
    _defaultQuad->draw();
}

void Transition::openGLCleanUp()
{
    // The size is kept, so a later renderDefaultQuad makes the quad again.
    _defaultQuad.reset();
}

void Transition::renderTransition(PluginRenderData* renderData)
{
    if (!renderData) return;
    // The transition record travels only in the host's own render data; any other render data
    // gives the concrete transition no record rather than a read through a wrong type.
    RenderTransitionAttributes* transitionAttributes = nullptr;
    // The cast gives null for foreign render data, and the host's own may carry no attributes;
    // either way the record stays null.
    if (auto* hostData = dynamic_cast<InternalRenderData*>(renderData); hostData && hostData->renderAttributes()) {
        transitionAttributes = hostData->renderAttributes()->transitionAttributes();
    }
    const PluginRect rect = renderData->rect();
    const float transitionValues[1] = {float(renderData->parameter(0))};
    const TextureInfo texture1{GLenum(renderData->textureTarget(0)), GLuint(renderData->textureID(0))};
    const TextureInfo texture2{GLenum(renderData->textureTarget(1)), GLuint(renderData->textureID(1))};
    renderTransitionIntoRect(&rect, &texture1, &texture2, transitionAttributes, transitionValues);
}

}  // namespace prasket
