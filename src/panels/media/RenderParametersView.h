// RenderParametersView: the stack of composition parameter panels of one channel (deck A, deck B
// or the composition overlay), each panel in a box titled with its composition's name, stacked
// from the top. It is the document view of its parameters window's scroll view and sizes itself
// to fit its boxes (bestSize).
//
// Threads and locks: the stack lock guards the list of compositions and their panels. The main
// thread adds and removes panels under lock()/unlock(); the render thread only tryLock()s it, so a
// change of the stack makes it skip the panels for one frame instead of waiting. A composition
// that must stop being driven at once (the overlay replaced inside a frame) is dropped from the
// list on the render thread (removeStep1_Renderers) and its boxes are taken out later on the main
// thread (removeStep2_Views). Every operation but the two locks needs the stack lock held.
#pragma once

#include <QWidget>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class QGroupBox;

namespace prasket {

class CompositionParametersView;
class IsfRenderer;

class RenderParametersView : public QWidget {
public:
    using Keys = std::vector<std::string>;

    explicit RenderParametersView(QWidget* parent = nullptr);
    ~RenderParametersView() override;

    void lock();
    bool tryLock();
    void unlock();
    bool isLocked() const { return _isLocked.load(); }

    // A panel for `renderer`'s inputs in a box titled `title`; nothing without the lock, without
    // a renderer or a title, or when the renderer has a panel already.
    void addRenderer(IsfRenderer* renderer, const std::string& title, const Keys& ignoreKeys, const Keys& buttonKeys,
                     const Keys& sliderKeys);
    void removeRenderer(IsfRenderer* renderer);
    // The renderer's panel; null without the lock or without a panel.
    CompositionParametersView* viewForRenderer(IsfRenderer* renderer) const;
    void removeStep1_Renderers();
    void removeStep2_Views();

    QSize bestSize() const { return _bestSize; }
    // Told of each panel just before it goes (main thread, stack lock held).
    void setPanelRemovedAction(std::function<void(CompositionParametersView&)> action)
    {
        _panelRemoved = std::move(action);
    }
    // Told after the stack changed size, so that its window can follow (main thread).
    void setSizeChangedAction(std::function<void(QSize)> action) { _sizeChanged = std::move(action); }
    int boxCount() const { return int(_entries.size()); }
    QGroupBox* box(int index) const { return _entries.at(size_t(index)).box; }

private:
    struct Entry {
        IsfRenderer* renderer = nullptr;  // null once forgotten by removeStep1_Renderers
        QGroupBox* box = nullptr;
        CompositionParametersView* panel = nullptr;
    };
    void arrangeSubviews();
    void deleteEntry(const Entry& entry);

    std::vector<Entry> _entries;  // in the order of the boxes, top down
    QSize _bestSize;
    std::function<void(QSize)> _sizeChanged;
    std::function<void(CompositionParametersView&)> _panelRemoved;
    std::mutex _lock;
    std::atomic<bool> _isLocked{false};
};

}  // namespace prasket
