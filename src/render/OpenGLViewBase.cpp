/*
 * Resets the fixed-function GL state and sets the matrices for a frame, acting on whichever
 * context is current. prepareOpenGL comes first, since it puts the projection back to identity;
 * setupView then sets projection and viewport from the bounds, clears and places the modelview.
 */
#include "render/OpenGLViewBase.h"

#include <epoxy/gl.h>

#include "render/AlertPanelKit.h"

namespace prasket {

OpenGLViewBase::OpenGLViewBase() = default;

OpenGLViewBase::~OpenGLViewBase() = default;

void OpenGLViewBase::prepareOpenGLDefaultStates()
{
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // Rows are read without padding: five 3-byte pixels take 15 bytes, where GL's default
    // alignment of 4 would step 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glShadeModel(GL_SMOOTH);

    glEnable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);

    glClearStencil(0);
    glClearDepth(1.0);

    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
}

void OpenGLViewBase::prepareOpenGLStates()
{
    prepareOpenGLDefaultStates();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void OpenGLViewBase::prepareOpenGLView()
{
    // The hooks run first, so the defaults win where a hook sets the same state.
    prepareOpenGLMTEngine();
    prepareOpenGLSwapInterval();
    prepareOpenGLStates();
}

void OpenGLViewBase::prepareOpenGL()
{
    // Runs every frame on the display-link thread: the record is made once and refilled
    // afterwards rather than freed and allocated again.
    if (!glViewMemObj) glViewMemObj = std::make_unique<MemObject>(kMemoryTypeHeap, sizeof(OpenGLViewAttributes));
    glView = static_cast<OpenGLViewAttributes*>(glViewMemObj->pointer());
    if (!glViewMemObj->isPointerValid()) {
        // With the holder dropped, the next call allocates again; this one ends before any hook or
        // GL state call.
        glViewMemObj.reset();
        AlertPanelKit("OpenGL View Kit", "Failure Allocating Memory For OpenGL View Attributes", true)
            .displayAlertPanel();
        return;
    }
    *glView = OpenGLViewAttributes{0.0f, 1.0f, 0.0f, 0.0f, -1.0, 0, 0, 0.0f, 0.0f};
    prepareOpenGLView();
}

void OpenGLViewBase::setupPrespectiveMatrix(float, float, float)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.0, 1.0, -1.0, 1.0, 1.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
}

void OpenGLViewBase::setupViewport(float scaleFactor)
{
    setupPrespectiveMatrix(_bounds.width, _bounds.height, scaleFactor);
    glViewport(0, 0, static_cast<GLsizei>(_bounds.width), static_cast<GLsizei>(_bounds.height));
}

void OpenGLViewBase::setupView(float scaleFactor)
{
    setupViewport(scaleFactor);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The projection shows z from -1 to -10, so geometry at z = 0 would be clipped; at -3 its
    // depth is (3 - 1) / 9, about 0.22.
    glTranslatef(0.0f, 0.0f, -3.0f);
}

}  // namespace prasket
