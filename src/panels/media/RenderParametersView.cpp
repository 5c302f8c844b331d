/*
 * Keeps a vertical stack of parameter panels, one per renderer, and sizes itself around them.
 * Adding or removing a renderer builds or deletes a box, then arrangeSubviews places the boxes and
 * reports the new size. The methods that change or search the list do nothing unless the lock flag
 * is set, so callers put them between lock() or a successful tryLock() and unlock(). Teardown
 * first forgets the renderers, then deletes the boxes.
 */
#include "panels/media/RenderParametersView.h"

#include <QGroupBox>
#include <QVBoxLayout>

#include <algorithm>

#include "composition/IsfRenderer.h"
#include "panels/media/CompositionParametersView.h"

namespace prasket {

RenderParametersView::RenderParametersView(QWidget* parent) : QWidget(parent) {}

// Both actions can still run from here through removeStep2_Views, so whatever they capture must
// outlive the view.
RenderParametersView::~RenderParametersView()
{
    lock();
    removeStep1_Renderers();
    removeStep2_Views();
    unlock();
}

void RenderParametersView::lock()
{
    _lock.lock();
    _isLocked = true;
}

bool RenderParametersView::tryLock()
{
    if (!_lock.try_lock()) return false;
    _isLocked = true;
    return true;
}

void RenderParametersView::unlock()
{
    // The flag is cleared while the mutex is still held; cleared afterwards, it could wipe out the
    // true just set by the next holder.
    _isLocked = false;
    _lock.unlock();
}

void RenderParametersView::addRenderer(IsfRenderer* renderer, const std::string& title, const Keys& ignoreKeys,
                                       const Keys& buttonKeys, const Keys& sliderKeys)
{
    if (!_isLocked || !renderer || title.empty()) return;
    if (std::any_of(_entries.begin(), _entries.end(), [&](const Entry& entry) { return entry.renderer == renderer; }))
        return;
    auto* box = new QGroupBox(QString::fromStdString(title), this);
    auto* panel = new CompositionParametersView(renderer->document().inputs, ignoreKeys, buttonKeys, sliderKeys);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(panel);
    // The panel plus the box's own title and frame, whatever the style makes of them.
    box->resize(box->minimumSizeHint().expandedTo(panel->minimumSize() + QSize(20, 20)));
    box->show();
    _entries.push_back({renderer, box, panel});
    arrangeSubviews();
}

void RenderParametersView::removeRenderer(IsfRenderer* renderer)
{
    if (!_isLocked || !renderer) return;
    const auto found =
        std::find_if(_entries.begin(), _entries.end(), [&](const Entry& entry) { return entry.renderer == renderer; });
    if (found == _entries.end()) return;
    deleteEntry(*found);
    _entries.erase(found);
    arrangeSubviews();
}

CompositionParametersView* RenderParametersView::viewForRenderer(IsfRenderer* renderer) const
{
    if (!_isLocked || !renderer) return nullptr;
    for (const Entry& entry : _entries)
        if (entry.renderer == renderer) return entry.panel;
    return nullptr;
}

void RenderParametersView::removeStep1_Renderers()
{
    if (!_isLocked) return;
    for (Entry& entry : _entries)
        entry.renderer = nullptr;
}

void RenderParametersView::removeStep2_Views()
{
    if (!_isLocked) return;
    while (!_entries.empty()) {
        deleteEntry(_entries.front());
        _entries.erase(_entries.begin());
    }
    arrangeSubviews();
}

void RenderParametersView::deleteEntry(const Entry& entry)
{
    // The action runs first, while the panel still exists; deleting the box then deletes the panel
    // inside it. The stack lock is held, so the action must not call lock().
    if (_panelRemoved) _panelRemoved(*entry.panel);
    delete entry.box;
}

void RenderParametersView::arrangeSubviews()
{
    if (!_isLocked) return;
    int width = 0, height = 0;
    // Boxes of 200x100 and 240x80 land at (10, 10) and (10, 110), both become 240 wide, and the
    // best size is 260x200.
    for (const Entry& entry : _entries) {
        width = std::max(width, entry.box->width());
        entry.box->move(10, 10 + height);
        height += entry.box->height();
    }
    for (const Entry& entry : _entries)
        entry.box->resize(width, entry.box->height());
    _bestSize = QSize(width > 0 ? width + 20 : 0, height > 0 ? height + 20 : 0);
    resize(_bestSize);
    if (_sizeChanged) _sizeChanged(_bestSize);
}

}  // namespace prasket
