// AdvancedOutputController: the advanced output of the program. It owns the list of named
// projection mappings (the presets, never empty), the selected mapping that drives the output,
// their file AdvancedOutput.xml, and the state of the editor window; it draws the final output
// through the selected mapping for the renderer and the editor's preview for the frame loop.
//
// Threads and locks:
// - The main thread makes it at launch (with the root context current, for the warper), loads
//   and saves the file, and runs the editor's operations. Every operation that changes what the
//   frame reads (the selection, the selected mapping's values, the editor's working copy, the
//   editor itself) takes the display lock, so it waits for the running frame to end; the display
//   lock is not re-entrant, so none of these may be called with it held.
// - The display-link thread, holding the display lock for the whole frame, reads the selected
//   mapping (selectedDimensions, the output drawing) and draws the editor's preview.
// - `enabled` is one atomic flag: written on the main thread, read by the frame without the lock.
//
// The editor never edits the selected mapping itself: it works on a copy that the controller
// hands it (selecting gives a fresh copy) and hands its edits back, which the controller copies
// into the selected mapping, keeping the selected mapping's title.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "advout/ProjectionMapping.h"
#include "advout/QuadWarper.h"
#include "platform/DisplayLock.h"
#include "render/OpenGLRendererStages.h"

namespace prasket {

// The editor window as the controller sees it: it shows the working copy and draws the preview
// in its own GL context.
class AdvancedOutputEditor {
public:
    virtual ~AdvancedOutputEditor() = default;
    // Display-link thread, display lock held: draws the picture of `fbo` through `mapping` in the
    // editor's context (warped only when a warper is given) and shows it. The caller makes its
    // own context current again afterwards.
    virtual void renderAdvancedOutputForFBO(const OpenGLFBOKit* fbo, const ProjectionMapping& mapping,
                                            const QuadWarper* warper) = 0;
};

class AdvancedOutputController : public RendererAdvancedOutput {
public:
    // Output sizes are kept within 8 and this many pixels a side (the GPU's texture limit): a
    // hand-edited file or a typed size beyond it would leave the renderer without a picture.
    static constexpr float kMinimumDimension = 8.0f;

    // `warper` is made by the caller with the root context current, may be null, and is released
    // with the root context current too (takeQuadWarper).
    AdvancedOutputController(platform::DisplayLock& displayLock, std::string filePath, float maximumDimension,
                             std::unique_ptr<QuadWarper> warper);
    ~AdvancedOutputController() override;
    AdvancedOutputController(const AdvancedOutputController&) = delete;
    AdvancedOutputController& operator=(const AdvancedOutputController&) = delete;

    // The warper goes here, on the main thread with the root context current.
    std::unique_ptr<QuadWarper> takeQuadWarper();

    // --- The file (main thread) ---
    // Reads the file: a missing one, one of another root element or without mappings gives one
    // default mapping; a damaged one is kept aside as "<name>.unreadable" first. A stored index
    // outside the list selects the first mapping.
    void loadMappings();
    // Writes the file atomically; false, after a log line, when it could not be written.
    bool saveMappings() const;
    const std::string& filePath() const { return _filePath; }

    // --- Reading (main thread; or the frame under the display lock) ---
    bool enabled() const { return _enabled.load(); }
    void setEnabled(bool enabled) { _enabled.store(enabled); }
    bool isOpen() const { return _isOpen.load(); }
    size_t numberOfMappings() const { return _projectionMappings.size(); }
    const ProjectionMapping& mappingAt(size_t index) const { return *_projectionMappings.at(index); }
    const ProjectionMapping& selectedMapping() const { return *_selectedMapping; }
    size_t indexForSelectedMapping() const;
    // The size the output is rendered at while enabled: the selected mapping's, in whole
    // pixels within the limits.
    Size selectedDimensions() const;

    // --- The editor's operations (main thread; each takes the display lock) ---
    // The editor is shown (its preview is drawn every frame) or gone (null).
    void setEditor(AdvancedOutputEditor* editor);
    // A copy of the selected mapping for the editor to work on.
    ProjectionMapping workingCopy() const;
    // The editor's copy changed (a corner moved): its values go into the selected mapping, whose
    // title stays; the copy the preview draws is replaced.
    void onMappingViewChange(const ProjectionMapping& copy);
    // The selected mapping's corners reset for its dimensions.
    void onResetPointsButton();
    // The title field's text becomes the selected mapping's title, trimmed like a rename; false
    // when nothing is left.
    bool onSaveButton(const std::string& title);
    // Width and height fields: both dimensions of the selected mapping; the corners stay.
    void setDimensions(float width, float height);
    // A new default mapping, appended and selected.
    void onAddPresetButton();
    // Removes the selected mapping and selects its neighbour (the one that moved into its row,
    // else the new last one); the list is never left empty.
    void onRemovePresetButton();
    // Selects the mapping of that row; false (nothing changes) for a row outside the list.
    bool selectTableIndex(size_t index);
    // Renaming in the table: white space and line ends trimmed; false when nothing is left.
    bool renameSelectedMapping(const std::string& text);

    // --- The frame (display-link thread, display lock held) ---
    // The editor's preview of the output picture, while the editor is open.
    void renderAdvancedOutputForFBO(const OpenGLFBOKit* fbo);
    // The final output through the selected mapping, in the caller's viewport.
    void renderAdvancedOutputForFBO(OpenGLFBOKit* fbo, bool setViewPort, bool flipHorizontal, bool flipVertical,
                                    OutputColorFilter* filter) override;

private:
    // The size within the limits: 8 for what is not a number or smaller, the maximum for larger.
    MappingDimensions usableDimensions(MappingDimensions dimensions) const;
    void selectMapping(size_t index);
    void resetToOneDefaultMapping();

    platform::DisplayLock& _displayLinkLock;
    std::string _filePath;
    float _maximumDimension;
    std::unique_ptr<QuadWarper> _quadWarper;
    std::atomic<bool> _enabled{false};
    std::atomic<bool> _isOpen{false};

    // Written under the display lock.
    std::vector<std::unique_ptr<ProjectionMapping>> _projectionMappings;
    ProjectionMapping* _selectedMapping = nullptr;
    ProjectionMapping _editorMapping;  // the editor's working copy, as the preview draws it
    AdvancedOutputEditor* _editor = nullptr;
};

}  // namespace prasket
