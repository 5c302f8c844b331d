// The default transition: a plain crossfade from the first picture to the second, drawn for
// every transition tag that has no unit of its own. Same threading as GLSLTransitionUnit.
#pragma once

#include "render/GLSLTransitionUnit.h"

namespace prasket {

class GLSLDefaultUnit : public GLSLTransitionUnit {
public:
    explicit GLSLDefaultUnit(const PluginSize* size);
    void updateUniformsWithTransitionAttributes(RenderTransitionAttributes* transitionAttributes) override;

private:
    GLint mixLeftLocation;
};

}  // namespace prasket
