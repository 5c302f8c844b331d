// A fixture for the themed controls' tests: the dark theme installed, the control table
// created and known to the mapping registry, and helpers that press and draw widgets.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <memory>
#include <string>

#include "control/ControlDefinition.h"
#include "control/ControlManager.h"
#include "ui/ControlMapHelper.h"
#include "ui/UIRetroDarkTheme.h"
#include "ui/UIThemeManager.h"

namespace prasket::test {

// Sends a mouse event at `at` (widget coordinates), as the pointer would.
inline void sendMouse(QWidget& widget, QEvent::Type type, QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget.mapTo(widget.window(), at), widget.mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(&widget, &event);
}

// The widget's own drawing over black, without a window background.
inline QImage renderWidget(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The dark theme installed and the control table created and known to the mapping registry.
class ThemedControls : public ::testing::Test {
protected:
    ControlManager manager;

    void SetUp() override
    {
        createControlDefinitions();
        ControlMapHelperManager::sharedControlMapHelperManager().setControlManager(&manager);
        UIThemeManager::defaultThemeManager().setTheme(std::make_shared<UIRetroDarkTheme>());
    }

    void TearDown() override
    {
        UIThemeManager::cleanUpDefaultThemeManager();
        ControlMapHelperManager::cleanUpSharedControlMapHelperManager();
        freeControlDefinitions();
    }

    static ControlDefinition* record(const std::string& key)
    {
        return controlDefinitionAt(ControlKeyUtils::sharedControlKeyUtils().getEnumForKey(key));
    }

    static void mouse(QWidget& widget, QEvent::Type type, QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        sendMouse(widget, type, at, modifiers);
    }
    static QImage render(QWidget& widget) { return renderWidget(widget); }
};

}  // namespace prasket::test
