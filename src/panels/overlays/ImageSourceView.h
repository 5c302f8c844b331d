// ImageSourceView: the drop well of the image overlay in the overlays window. It takes one still
// or animated picture file dropped on it (any extension the image decoder reads, in any letter
// case), shows the media bank's thumbnail of it or the file's icon, offers Delete, Reveal and
// Generate Thumbnail in its context menu, and reports every change of the picture to the window,
// which hands the path to the overlay state model. The picture itself is decoded by the overlay
// renderer from that path, so the well keeps only the path.
//
// Main thread only.
#pragma once

#include "ui/DropViews.h"

namespace prasket {

class ImageSourceView : public MediaSourceView {
public:
    explicit ImageSourceView(QWidget* parent = nullptr);

    // The file types the image decoder opens, lower case.
    static QStringList imageFileTypes();
    // Takes a supported picture, or clears the well for nothing or an empty path; an
    // unsupported path is ignored without an action.
    void setImageSourceWithFile(const std::optional<std::string>& path) { setMediaSourceWithFile(path); }
    // Empty after removal; nothing before the first set.
    const std::optional<std::string>& imagePath() const { return mediaPath(); }
};

}  // namespace prasket
