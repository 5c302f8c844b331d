// The icon of the program that Tarnlet keeps running. Dropping an executable, or a .desktop
// file whose Exec line names one, changes the program; the view then tells its owner through
// its action. A drop of anything else, or of more than one item, is refused while it is
// dragged. The tool tip shows the program's path.
//
// Main thread only.
#pragma once

#include <QLabel>
#include <QString>

#include <functional>

namespace prasket::tarnlet {

class AppIconView : public QLabel {
public:
    explicit AppIconView(QWidget* parent = nullptr);

    // The executable that `path` stands for: the path itself when it names an executable
    // file, the program of a .desktop file's Exec line (looked up in PATH when it is given
    // without a folder); empty when there is none.
    static QString launchableExecutable(const QString& path);
    static bool isValidPath(const QString& path) { return !launchableExecutable(path).isEmpty(); }

    // Ignores a path that isValidPath rejects; otherwise keeps its executable, shows its icon
    // and sends the action.
    void setAppPath(const QString& path);
    const QString& appPath() const { return _appPath; }

    void setAction(std::function<void()> action) { action_ = std::move(action); }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QString _appPath;
    std::function<void()> action_;
};

}  // namespace prasket::tarnlet
