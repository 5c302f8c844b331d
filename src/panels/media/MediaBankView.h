// MediaBankView: the live media bank shown as one row of 16 slots. The user fills slots by
// dropping files or folders, rearranges them by dropping onto a slot, drags a slot's file out to
// other views, clicks a slot to load its media onto the deck that is off air, and uses the context
// menu to remove, reveal, thumbnail, add a live camera, relocate missing files or clear the bank.
// Each slot is also a MIDI-mappable trigger ("Load1" to "Load16"), whose follow-up in the poll
// calls loadMedia. It also picks bank items at random without repetition for songs that have no
// linked video.
//
// The view knows nothing of the decks: loading goes through the load action the application
// gives it (the deck manager's load, which chooses the deck by the crossfader).
//
// Main thread only.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

class QMenu;
class QMimeData;

namespace prasket {

class ControlMapHelper;
class MediaBank;

class MediaBankView : public QWidget {
public:
    static constexpr int kSlotCount = 16;
    using LoadAction = std::function<void(const std::string& path)>;
    // The relocation question: the new paths in the order of the missing ones, or none.
    using RelocateFunction = std::function<std::optional<std::vector<std::string>>(const std::vector<std::string>&)>;

    explicit MediaBankView(QWidget* parent = nullptr);
    ~MediaBankView() override;

    void setBank(MediaBank* bank);
    MediaBank* bank() const { return _mediaBank; }
    void emptyBank();
    void setLoadAction(LoadAction action) { _loadAction = std::move(action); }
    // Replaces the dialog that asks where missing files went (tests).
    void setRelocateFunction(RelocateFunction relocate) { _relocate = std::move(relocate); }
    // Missing files that others hold (the sampler's pads): Relocate Missing Files... asks for them
    // too, and tells the relocated action of each file found at a new place, the bank's own too.
    using MissingElsewhere = std::function<std::vector<std::string>()>;
    using RelocatedAction = std::function<void(const std::string& from, const std::string& to)>;
    void setMissingElsewhere(MissingElsewhere missing) { _missingElsewhere = std::move(missing); }
    void setRelocatedAction(RelocatedAction action) { _relocatedAction = std::move(action); }

    // The slot's mapping object gets the control key; slots outside 0..15 are ignored.
    void setControlKey(const std::string& key, int slot);
    ControlMapHelper* controlMapHelper(int slot) const;

    // Loads the slot's item through the load action (the Load controls' follow-up).
    void loadMedia(int slot);
    // A path picked at random, each filled item once before any repeats; none for an empty bank.
    std::optional<std::string> randomMediaPath();

    QString toolTipFor(int slot) const;
    QRect mediaRect(int slot) const;
    int mediaIndexAtPoint(QPoint point) const;
    int selectedMediaNum() const { return _selectedMediaNum; }
    // The rectangle a picture of `size` is drawn in inside a slot's rectangle.
    static QRect scaleSize(QSize size, QRect into);

    // Live inputs are pseudo paths: nothing is read from them, so they never go missing.
    static bool isLiveInputPath(const std::string& path);
    static bool mediaAvailable(const std::string& path);
    static const char* cameraPath() { return "Camera.DVInputStream"; }
    static const char* scratchCameraPath() { return "Scratch Camera.DVScratchStream"; }

    // Context menu actions; each works on the selected slot and clears the selection.
    void onRemoveMedia();
    void onRevealMedia();
    void onGenerateThumbnail();
    void onGenerateAllThumbnails();
    void onClearMediaBank();
    void onAddLiveInput(const std::string& path);
    void onRelocateMissingFiles();
    // The menu for a right click or a Control-click at `point`; none for other clicks.
    QMenu* menuForEvent(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint point);

    // Drops: what a drag offers, the slot under a drag, the drop itself.
    Qt::DropAction dragOperation(const QMimeData* data) const;
    void dragUpdated(const QMimeData* data, QPoint point);
    void dragExited();
    bool performDrop(const QMimeData* data);

    // Redraws when the bank changed behind the view (a preset recalled another bank).
    void refreshIfBankChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void updateControlMappings();
    void select(int slot);
    std::optional<std::string> selectedPath() const;
    bool generateThumbnail(int slot);
    void dropFolder(const QString& folder);
    void startDrag(const std::string& path);
    std::vector<std::string> bankPaths() const;

    int _selectedMediaNum = -1;
    MediaBank* _mediaBank = nullptr;
    LoadAction _loadAction;
    RelocateFunction _relocate;
    MissingElsewhere _missingElsewhere;
    RelocatedAction _relocatedAction;
    std::array<std::unique_ptr<ControlMapHelper>, kSlotCount> _controlMapHelper;
    int _clickedControlMapHelperIndex = -1;
    uint64_t _randomSelectionMask = 0;
    std::minstd_rand _random;
    std::vector<std::string> _shownPaths;  // what the last drawing showed
};

}  // namespace prasket
