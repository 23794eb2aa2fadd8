#pragma once

// Shared by the designer tests: a toolbar control loaded from a scratch copy
// of the shipped layouts, a designer window on it, and a way to act on a
// window that is shown modally.

#include "../toolbars/ToolbarFixture.h"

#include "ControlProps.h"
#include "DragManager.h"
#include "Runtime.h"
#include "TrovToolBar.h"
#include "cButton.h"
#include "cToolBar.h"
#include "fButtonProp.h"
#include "fToolBarProp.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

namespace designertest {

// The control, loaded with the toolbars MESSAGES, BROWSE and MESSAGE_GNR.
struct LoadedControl {
    explicit LoadedControl(bool emptyTables = false) : file(emptyTables) {
        bar.PictureFilesFolder = QStringLiteral(ORV_BIN_DIR);
        bar.resize(800, 100);
        if (!emptyTables) bar.ToolBarsLoad(file.path(), QStringLiteral("MESSAGES;BROWSE;MESSAGE_GNR;"));
        else bar.DataBaseFileName = file.path();
    }
    toolbartest::LayoutFile file;
    TrovToolBar bar;
};

// A designer window on the control, opened on toolbar position index and shown.
inline std::unique_ptr<fToolBarProp> OpenDesigner(TrovToolBar& bar, int index) {
    auto w = std::make_unique<fToolBarProp>();
    w->oToolBarControl = &bar;
    w->iToolBarIndex = static_cast<std::int16_t>(index);
    w->Form_Load();
    w->show();
    return w;
}

// Runs action once the modal window that find returns is on screen; returns
// a flag that tells whether it ran.
inline std::shared_ptr<bool> WhenShown(std::function<QWidget*()> find, std::function<void(QWidget*)> action) {
    auto ran = std::make_shared<bool>(false);
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, find, action, ran, ticks] {
        // A window that never shows must not leave the test waiting in its loop.
        if (++*ticks > 2000) {
            timer->stop();
            timer->deleteLater();
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
            return;
        }
        QWidget* w = find();
        if (!w || !w->isVisible() || QApplication::activeModalWidget() != w) return;
        timer->stop();
        timer->deleteLater();
        *ran = true;
        action(w);
    });
    timer->start();
    return ran;
}

// The centre of a widget in global pixels.
inline QPoint CentreOf(const QWidget* w) { return w->mapToGlobal(w->rect().center()); }

}  // namespace designertest
