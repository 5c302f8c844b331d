/*
 * Draws into an off-screen picture: a rectangle texture, with an optional depth renderbuffer,
 * attached to a framebuffer object. newFBO fills the record in the kit's memory block first, and
 * the GL objects are made from it. Drawing goes between a begin call that saves the bindings and
 * endUpdate, which puts them back. The render methods draw the texture the caller has bound, and
 * differ in placement and blending. OpenGLFBOStatusKit turns a framebuffer's status into an alert.
 * All GL work needs the owning context current.
 */
#include "render/OpenGLFBOKit.h"

#include "render/OpenGLInfo.h"
#include "render/TextureInfo.h"

namespace prasket {

namespace {

// The perspective frustum's bounds are the orthographic ones times one third in single
// precision, so that a picture at the modelview's depth of -3 lands where orthographic drawing
// would put it.
constexpr double kFrustumScale = static_cast<double>(1.0f / 3.0f);

// One quad, corners counter-clockwise from the lower left, texture row 0 at the bottom.
void drawQuad(float x0, float y0, float x1, float y1, float s, float t)
{
    // Rectangle textures take coordinates in texels, not 0 to 1, so s and t are the width and
    // height of the part to show.
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(x0, y0);
    glTexCoord2f(0.0f, t);
    glVertex2f(x0, y1);
    glTexCoord2f(s, t);
    glVertex2f(x1, y1);
    glTexCoord2f(s, 0.0f);
    glVertex2f(x1, y0);
    glEnd();
}

// The blend function as found, restored exactly (separate colour and alpha factors included).
struct SavedBlendFunction {
    GLint sourceRGB, destinationRGB, sourceAlpha, destinationAlpha;
    // Reads the GL state at construction, so it has to be declared before the first blend call.
    // Nothing is restored by going out of scope: the caller calls restore itself.
    SavedBlendFunction()
    {
        glGetIntegerv(GL_BLEND_SRC_RGB, &sourceRGB);
        glGetIntegerv(GL_BLEND_DST_RGB, &destinationRGB);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &sourceAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &destinationAlpha);
    }
    void restore() const { glBlendFuncSeparate(sourceRGB, destinationRGB, sourceAlpha, destinationAlpha); }
};

GLint currentTextureEnvironment()
{
    // Starts from the GL's default mode, so the result is defined even if the query writes
    // nothing.
    GLint mode = GL_MODULATE;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    return mode;
}

// Blending shared by the brightness operations: the destination is kept by the alpha's
// complement, the source weighted by the brightness (and by the alpha when not opaque).
void setBrightnessBlend(float alpha, float brightness)
{
    float weight = brightness * alpha;
    if (alpha == 1.0f) {
        weight = brightness;
        // An opaque draw replaces the destination. Brightness 0.5 halves the source colours
        // through the constant colour; from 1 up the constant alpha, here 1, is the factor, so the
        // picture is drawn unchanged and never brightened.
        glBlendFunc(brightness < 1.0f ? GL_CONSTANT_COLOR : GL_CONSTANT_ALPHA, GL_ZERO);
    } else {
        // With alpha 0.5 and brightness 0.5 the weight is 0.25: the source counts a quarter and
        // the destination keeps half.
        glBlendFunc(GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_ALPHA);
    }
    glBlendColor(weight, weight, weight, alpha);
}

}  // namespace

OpenGLFBOKit::OpenGLFBOKit()
    : MemObject(kMemoryTypeHeap, sizeof(OpenGLFBOAttributes)), attributes(static_cast<OpenGLFBOAttributes*>(pointer()))
{
}

std::unique_ptr<OpenGLFBOKit> OpenGLFBOKit::initFBOWithSize(Size size, bool depthBuffer, bool multisample)
{
    std::unique_ptr<OpenGLFBOKit> kit(new OpenGLFBOKit());
    if (!kit->isPointerValid()) {
        AlertPanelKit::withTitle("OpenGL FBO Kit", "Failure Allocating Memory For FBO Attributes", true)
            ->displayAlertPanel();
        return nullptr;
    }
    kit->newFBO(size, depthBuffer, multisample);
    return kit;
}

std::unique_ptr<OpenGLFBOKit> OpenGLFBOKit::initFBOWithSize(Size size)
{
    return initFBOWithSize(size, false, false);
}

OpenGLFBOKit::~OpenGLFBOKit()
{
    // The GL names live in the memory block, which the base class frees after this body, so they
    // are still readable here.
    deleteOpenGLFBO();
}

// Fills the record only and makes no GL object. The names are not set here, apart from the
// renderbuffer's: they are 0 from the zero-filled block until the new... methods generate them.
void OpenGLFBOKit::initFBOAttributes(Size size, bool depthBuffer, bool multisample)
{
    // Fractions are cut off, so a width of 719.9 makes a kit 719 pixels wide; the viewport,
    // texture and quad all follow the whole numbers.
    const GLint width = static_cast<GLint>(size.width);
    const GLint height = static_cast<GLint>(size.height);
    OpenGLFBOAttributes& record = *attributes;

    record.ortho = {0.0, double(width), 0.0, double(height), -10.0, 10.0};
    record.viewport = {0, 0, width, height};

    OpenGLTextureAttributes& texture = record.texture;
    texture.samplesPerPixel = 4;
    // Four bytes for each pixel: 320 x 240 gives 307200.
    texture.size = GLuint(width) * 4 * GLuint(height);
    texture.level = 0;
    texture.border = 0;
    texture.xoffset = 0;
    texture.yoffset = 0;
    texture.target = GL_TEXTURE_RECTANGLE;
    texture.hint = GL_STORAGE_PRIVATE_APPLE;
    texture.format = GL_BGRA;
    texture.internalFormat = GL_RGBA8;
    texture.type = GL_UNSIGNED_INT_8_8_8_8_REV;
    texture.buffer = {nullptr, GLuint(height), GLuint(width), GLuint(width) * 4};

    record.quad.width = GLfloat(width);
    record.quad.height = GLfloat(height);

    record.framebuffer.target = GL_FRAMEBUFFER;
    record.framebuffer.attachment = GL_COLOR_ATTACHMENT0;
    record.framebuffer.previousName = 0;

    record.renderbuffer = {};
    if (depthBuffer) record.renderbuffer = {0, GL_DEPTH_COMPONENT24, GL_RENDERBUFFER, GL_DEPTH_ATTACHMENT, 0};
    record.depthBuffer = depthBuffer ? 1 : 0;
    record.multisample = multisample ? 1 : 0;
}

// Compiles a quad covering the whole picture into a display list. The list keeps the numbers it
// was compiled with, so a later change to the record's sizes does not reach it.
void OpenGLFBOKit::newQuad()
{
    const OpenGLQuadAttributes& quad = attributes->quad;
    const float width = float(attributes->texture.buffer.width);
    const float height = float(attributes->texture.buffer.height);
    attributes->quad.name = glGenLists(1);
    glNewList(attributes->quad.name, GL_COMPILE);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(0.0f, 0.0f);
    glTexCoord2f(0.0f, height);
    glVertex2f(0.0f, quad.height);
    glTexCoord2f(width, height);
    glVertex2f(quad.width, quad.height);
    glTexCoord2f(width, 0.0f);
    glVertex2f(quad.width, 0.0f);
    glEnd();
    glEndList();
}

// Allocates the colour texture without pixels. Its contents are undefined until bindToFBO clears
// them through the framebuffer.
void OpenGLFBOKit::newTexture()
{
    OpenGLTextureAttributes& texture = attributes->texture;
    glDisable(GL_TEXTURE_2D);
    glEnable(texture.target);

    glGenTextures(1, &texture.name);
    GLint previous = 0;
    // The binding is read before the new texture replaces it and is put back at the end, so the
    // caller's rectangle texture stays bound.
    glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE, &previous);

    glBindTexture(texture.target, texture.name);
    const GLint wrapMode = GetOpenGLInfo()->edgeWrapMode;
    glTexParameteri(texture.target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(texture.target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Filter and wrap settings belong to the texture object and hold until something sets them
    // again, as bindClampToEdge does.
    glTexParameteri(texture.target, GL_TEXTURE_WRAP_S, wrapMode);
    glTexParameteri(texture.target, GL_TEXTURE_WRAP_T, wrapMode);
    glTexImage2D(texture.target, texture.level, GLint(texture.internalFormat), GLsizei(texture.buffer.width),
                 GLsizei(texture.buffer.height), texture.border, texture.format, texture.type, nullptr);
    glBindTexture(texture.target, GLuint(previous));
}

void OpenGLFBOKit::newDepthRenderbuffer()
{
    OpenGLRenderbufferAttributes& renderbuffer = attributes->renderbuffer;
    glGenRenderbuffers(1, &renderbuffer.name);
    glBindRenderbuffer(renderbuffer.target, renderbuffer.name);
    // Uses the viewport's size, the same whole numbers as the texture, so that depth covers the
    // same pixels as colour.
    glRenderbufferStorage(renderbuffer.target, renderbuffer.internalFormat, attributes->viewport.width,
                          attributes->viewport.height);
}

// The record has one place for each previous binding. A second begin on the same kit before its
// endUpdate would overwrite it with the kit's own framebuffer; begins on different kits nest, if
// ended in reverse order.
void OpenGLFBOKit::saveBindings()
{
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &attributes->framebuffer.previousName);
    if (attributes->depthBuffer) glGetIntegerv(GL_RENDERBUFFER_BINDING, &attributes->renderbuffer.previousName);
}

void OpenGLFBOKit::bindOwnBuffers()
{
    glBindFramebuffer(attributes->framebuffer.target, attributes->framebuffer.name);
    if (attributes->depthBuffer) glBindRenderbuffer(attributes->renderbuffer.target, attributes->renderbuffer.name);
}

// Makes the framebuffer and attaches the texture and, if wanted, the depth renderbuffer, both of
// which must exist by now. The completeness check and the first clear act on the bound
// framebuffer, so they come after the attaching and before the unbinding.
void OpenGLFBOKit::bindToFBO()
{
    OpenGLFramebufferAttributes& framebuffer = attributes->framebuffer;
    OpenGLRenderbufferAttributes& renderbuffer = attributes->renderbuffer;
    const OpenGLTextureAttributes& texture = attributes->texture;
    saveBindings();

    glGenFramebuffers(1, &framebuffer.name);
    glBindFramebuffer(framebuffer.target, framebuffer.name);
    glFramebufferTexture2D(framebuffer.target, framebuffer.attachment, texture.target, texture.name, texture.level);
    if (attributes->depthBuffer)
        glFramebufferRenderbuffer(framebuffer.target, renderbuffer.attachment, renderbuffer.target, renderbuffer.name);

    // An incomplete framebuffer ends the program; the kit stays callable until then.
    framebuffer.isValid = OpenGLFBOStatusKit(GL_FRAMEBUFFER, true).framebufferComplete() ? 1 : 0;
    if (framebuffer.isValid) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        // The depth bit is cleared only when the kit has a depth buffer of its own.
        glClear(attributes->depthBuffer ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT);
    }

    if (attributes->depthBuffer) glBindRenderbuffer(renderbuffer.target, 0);
    glBindFramebuffer(framebuffer.target, 0);
    endUpdate();
}

void OpenGLFBOKit::newFBO(Size size, bool depthBuffer, bool multisample)
{
    // The order matters: the record supplies every size and format, and the texture and
    // renderbuffer must have names before bindToFBO attaches them.
    initFBOAttributes(size, depthBuffer, multisample);
    newTexture();
    newQuad();
    if (depthBuffer) newDepthRenderbuffer();
    bindToFBO();
}

void OpenGLFBOKit::deleteOpenGLFBO()
{
    // A name of 0 was never generated. The names are not reset afterwards, so this runs once, from
    // the destructor.
    if (attributes->depthBuffer && attributes->renderbuffer.name != 0)
        glDeleteRenderbuffers(1, &attributes->renderbuffer.name);
    if (attributes->framebuffer.name != 0) glDeleteFramebuffers(1, &attributes->framebuffer.name);
    if (attributes->quad.name != 0) glDeleteLists(attributes->quad.name, 1);
    if (attributes->texture.name != 0) glDeleteTextures(1, &attributes->texture.name);
}

// Gives the bound framebuffer a known start: optional clear, full viewport, fresh matrices and
// white as the colour. It leaves the modelview matrix selected, so callers can transform at once.
// A projection value other than the two kinds leaves the projection at identity.
void OpenGLFBOKit::reset(int projection, GLbitfield clearBitfield)
{
    if (clearBitfield != 0) {
        if (clearBitfield & GL_COLOR_BUFFER_BIT) glClearColor(0.0f, 0.0f, 0.0f, GetOpenGLInfo()->clearAlpha);
        // glClear ignores the viewport, so clearing before the viewport is set still covers the
        // whole framebuffer.
        glClear(clearBitfield);
    }
    const OpenGLViewportAttributes& viewport = attributes->viewport;
    glViewport(viewport.x, viewport.y, viewport.width, viewport.height);

    const OpenGLOrthoProjAttributes& ortho = attributes->ortho;
    // For a kit 1920 wide the perspective frustum is 640 wide at the near plane of 1 and so 1920
    // wide at depth 3, where the modelview translation below puts the picture.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (projection == kProjectionOrthographic)
        glOrtho(ortho.left, ortho.right, ortho.bottom, ortho.top, ortho.zNear, ortho.zFar);
    else if (projection == kProjectionPerspective)
        glFrustum(ortho.left * kFrustumScale, ortho.right * kFrustumScale, ortho.bottom * kFrustumScale,
                  ortho.top * kFrustumScale, 1.0, 10.0);

    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (projection == kProjectionPerspective) glTranslatef(0.0f, 0.0f, -3.0f);

    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void OpenGLFBOKit::bind() const
{
    const TextureInfo info{attributes->texture.target, attributes->texture.name};
    BindTextureInfo(&info);
}

// Unlike bind, this sets linear filtering and edge clamping on the texture itself, and they stay
// in force after it is unbound.
void OpenGLFBOKit::bindClampToEdge() const
{
    const GLenum target = attributes->texture.target;
    glBindTexture(target, attributes->texture.name);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void OpenGLFBOKit::unbind() const
{
    glBindTexture(attributes->texture.target, 0);
}

// Binds without saving the earlier bindings and without a reset, so viewport, matrices and
// contents stay as they are. An endUpdate after it returns to what an earlier begin saved, or to
// framebuffer 0 if there is nothing saved.
void OpenGLFBOKit::beginCaptureUpdate()
{
    bindOwnBuffers();
}

void OpenGLFBOKit::beginUpdateWithNewTexture(int projection, GLbitfield clearBitfield)
{
    const OpenGLTextureAttributes& texture = attributes->texture;
    saveBindings();
    bindOwnBuffers();
    // Attaches the texture the record names at this moment. The call works on the bound
    // framebuffer, so it has to follow bindOwnBuffers.
    glFramebufferTexture2D(attributes->framebuffer.target, attributes->framebuffer.attachment, texture.target,
                           texture.name, texture.level);
    reset(projection, clearBitfield);
}

void OpenGLFBOKit::beginUpdate(int projection, GLbitfield clearBitfield)
{
    saveBindings();
    bindOwnBuffers();
    reset(projection, clearBitfield);
}

// Ends an update by rebinding what saveBindings recorded, then sets the saved names to 0. Viewport
// and matrices set by reset are not put back; a caller that needs the old ones has to save them.
void OpenGLFBOKit::endUpdate()
{
    if (attributes->depthBuffer) {
        glBindRenderbuffer(attributes->renderbuffer.target, GLuint(attributes->renderbuffer.previousName));
        attributes->renderbuffer.previousName = 0;
    }
    glBindFramebuffer(attributes->framebuffer.target, GLuint(attributes->framebuffer.previousName));
    attributes->framebuffer.previousName = 0;
}

void OpenGLFBOKit::renderTextureOverlay(Size size, float alpha, int scalingMethod)
{
    const Size quad = quadSize();
    const ScaledQuad placement = ScaledQuadRect(size, quad, scalingMethod);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Vertices are scaled first and then moved, so the offset is in target pixels: a quad 320 wide
    // at scale 0.5 and offset 80 covers 80 to 240. The blend function, colour and texture
    // environment set above stay changed afterwards.
    glTranslatef(placement.offsetX, placement.offsetY, 0.0f);
    glScalef(placement.scaleX, placement.scaleY, 1.0f);
    drawQuad(0.0f, 0.0f, float(quad.width), float(quad.height), float(size.width), float(size.height));
    glPopMatrix();
}

void OpenGLFBOKit::renderTexture(Size size, float alpha, bool isFirstLayer, int scalingMethod, float sW, float sH,
                                 bool hasAlphaChannel, float level)
{
    // Written as a negated test so that a NaN alpha is refused along with zero and negative ones.
    // A picture with an alpha channel is drawn only as the first layer.
    if (!(alpha > 0.0f) || (hasAlphaChannel && !isFirstLayer)) return;
    const Size quad = quadSize();
    const ScaledQuad placement = ScaledQuadRect(size, quad, scalingMethod);
    // Taken before any blend call below, so that it holds the caller's factors.
    const SavedBlendFunction savedBlend;
    const GLint savedEnvironment = hasAlphaChannel ? currentTextureEnvironment() : GL_MODULATE;

    glBlendColor(1.0f, 1.0f, 1.0f, alpha);
    if (hasAlphaChannel) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(1.0f, 1.0f, 1.0f, alpha);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    } else if (isFirstLayer) {
        // The first layer replaces what is there, scaled by alpha: at 0.75 the result is three
        // quarters of the picture over nothing.
        glBlendFunc(GL_CONSTANT_ALPHA, GL_ZERO);
    } else {
        // The second picture at level x alpha over the first's colours at 1 - alpha; the alpha
        // stays the first layer's.
        glBlendColor(alpha, alpha, alpha, level * alpha);
        // One blend colour carries two weights, the colour part for the destination and the alpha
        // part for the source. Alpha 0.25 and level 0.5 keep 0.75 of the first picture and add
        // 0.125 of the second.
        glBlendFuncSeparate(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_COLOR, GL_ZERO, GL_ONE);
    }
    const float x0 = placement.offsetX, y0 = placement.offsetY;
    // The divisors sW and sH turn the picture size into texture coordinates: 1920 with sW of 2
    // reads up to texel 960.
    drawQuad(x0, y0, x0 + float(quad.width) * placement.scaleX, y0 + float(quad.height) * placement.scaleY,
             float(size.width) / sW, float(size.height) / sH);

    // The blend colour goes back to white, not to the value found; only the blend factors are
    // restored exactly.
    glBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
    savedBlend.restore();
    if (hasAlphaChannel) {
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, savedEnvironment);
    }
}

// Places the picture by the scaling method, then shrinks or enlarges it about the middle of the
// covered area and shifts it by the offsets. With useAlpha it blends over the destination;
// otherwise it overwrites it.
void OpenGLFBOKit::renderSamplerTexture(Size size, bool useAlpha, int scalingMethod, float scale, float offsetX,
                                        float offsetY, float sW, float sH)
{
    const Size quad = quadSize();
    const float quadWidth = float(quad.width), quadHeight = float(quad.height);
    float coveredWidth = quadWidth, coveredHeight = quadHeight;
    const ScaledQuad placement = ScaledQuadRectWithSize(size, quad, scalingMethod, &coveredWidth, &coveredHeight);
    const SavedBlendFunction savedBlend;
    const GLint savedEnvironment = useAlpha ? currentTextureEnvironment() : GL_MODULATE;

    glBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
    if (useAlpha) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    } else {
        glBlendFunc(GL_ONE, GL_ZERO);
    }
    // Both offsets are in units of the quad's width: stored sampler settings are made that way.
    const float x0 = placement.offsetX + coveredWidth * (1.0f - scale) / 2.0f + offsetX * quadWidth;
    // The first term centres the scaled picture: a covered height of 480 at scale 0.5 moves it up
    // by 120. An offsetY of 0.1 on a quad 640 wide then adds 64, not 48.
    const float y0 = placement.offsetY + coveredHeight * (1.0f - scale) / 2.0f + offsetY * quadWidth;
    drawQuad(x0, y0, x0 + quadWidth * placement.scaleX * scale, y0 + quadHeight * placement.scaleY * scale,
             float(size.width) / sW, float(size.height) / sH);

    glBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
    savedBlend.restore();
    if (useAlpha) {
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, savedEnvironment);
    }
}

void OpenGLFBOKit::renderTexture(Size size, float alpha, float brightness, int scalingMethod, float sW, float sH)
{
    if (!(alpha > 0.0f)) return;
    const Size quad = quadSize();
    const ScaledQuad placement = ScaledQuadRect(size, quad, scalingMethod);
    // This variant and renderTextureRect leave the blend function and blend colour changed; the
    // next drawing has to set its own.
    setBrightnessBlend(alpha, brightness);
    const float x0 = placement.offsetX, y0 = placement.offsetY;
    drawQuad(x0, y0, x0 + float(quad.width) * placement.scaleX, y0 + float(quad.height) * placement.scaleY,
             float(size.width) / sW, float(size.height) / sH);
}

void OpenGLFBOKit::renderTextureRect(Rect rect, float alpha, float brightness, int scalingMethod, float sW, float sH,
                                     float scaleAroundCenter, float offsetX, float offsetY)
{
    if (!(alpha > 0.0f)) return;
    const Size quad = quadSize();
    const ScaledQuad placement = ScaledQuadRect({rect.width, rect.height}, quad, scalingMethod);
    setBrightnessBlend(alpha, brightness);
    const float width = float(quad.width) * placement.scaleX;
    const float height = float(quad.height) * placement.scaleY;
    // Half of what the scale removes goes on each side, which keeps the centre fixed: a width of
    // 400 at scale 0.5 starts 100 further in. The offsets here are added in target units, not as a
    // share of the quad as in renderSamplerTexture.
    const float x0 = placement.offsetX + (width - width * scaleAroundCenter) / 2.0f + offsetX;
    const float y0 = placement.offsetY + (height - height * scaleAroundCenter) / 2.0f + offsetY;
    drawQuad(x0, y0, x0 + width * scaleAroundCenter, y0 + height * scaleAroundCenter, float(rect.width) / sW,
             float(rect.height) / sH);
}

void OpenGLFBOKit::renderTexture(Size size, float alpha)
{
    if (!(alpha > 0.0f)) return;
    // At alpha 1 the destination drops out entirely. At 0.25 the result is a quarter of the new
    // picture and three quarters of the old.
    glBlendFunc(GL_CONSTANT_ALPHA, alpha == 1.0f ? GL_ZERO : GL_ONE_MINUS_CONSTANT_ALPHA);
    glBlendColor(1.0f, 1.0f, 1.0f, alpha);
    const Size quad = quadSize();
    drawQuad(0.0f, 0.0f, float(quad.width), float(quad.height), float(size.width), float(size.height));
}

// Reads the status of the framebuffer bound to the target at construction, and does not look again
// later. The base is built without a message because the text depends on that status, so it is set
// in the body.
OpenGLFBOStatusKit::OpenGLFBOStatusKit(GLenum target, bool exit)
    : AlertPanelKit("OpenGL FBO Toolkit", std::nullopt, exit), fboStatus_(glCheckFramebufferStatus(target))
{
    setAlertMessage(messageForStatus(fboStatus_));
}

std::unique_ptr<OpenGLFBOStatusKit> OpenGLFBOStatusKit::withFBOTarget(GLenum target, bool exit)
{
    return std::make_unique<OpenGLFBOStatusKit>(target, exit);
}

// Shows the alert each time it is called on an incomplete framebuffer, so calling it is more than
// a plain query.
bool OpenGLFBOStatusKit::framebufferComplete() const
{
    if (fboStatus_ == GL_FRAMEBUFFER_COMPLETE) return true;
    displayAlertPanel();
    return false;
}

const char* OpenGLFBOStatusKit::messageForStatus(GLenum status)
{
    switch (status) {
        case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
            return "OpenGL framebuffer incomplete attachment!";
        case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
            return "OpenGL framebuffer incomplete missing attachment!";
        case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT:
            return "OpenGL framebuffer incomplete dimensions!";
        case GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT:
            return "OpenGL framebuffer incomplete formats!";
        case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER:
            return "OpenGL framebuffer incomplete draw buffer!";
        case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER:
            return "OpenGL framebuffer incomplete read buffer!";
        case GL_FRAMEBUFFER_UNSUPPORTED:
            return "OpenGL framebuffer unsupported! Choose different format.";
        // A complete status also lands here when the constructor picks its text, but
        // framebufferComplete returns before showing it.
        default:
            return "Will fail on all hardware due to programming error!";
    }
}

}  // namespace prasket
