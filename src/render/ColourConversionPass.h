// The steps that the colour-conversion passes share: building a program whose one sampler
// reads texture unit 0, and drawing a texture-range kit's own texture through it into a
// framebuffer. Internal to the passes; same threading as they have.
#pragma once

#include <string>

#include "kit/GLSLUtils.h"

namespace prasket {

class OpenGLFBOKit;
class OpenGLTextureRangeKit;

void buildConversionProgram(GLSLAttributes& attributes, const char* fragmentSource, const std::string& name,
                            const char* samplerName);
// flipRows: the texture's first row is the picture's top, and the framebuffer gets it the other
// way up (its first row the picture's bottom), as every picture of the pipeline lies.
void drawThroughProgram(const GLSLAttributes& attributes, OpenGLTextureRangeKit& textureRange, OpenGLFBOKit& target,
                        bool flipRows = false);

}  // namespace prasket
