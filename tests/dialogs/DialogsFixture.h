#pragma once

// Shared by the dialog tests: a program folder of its own with "Mail.Mdb"
// made from the shipped script, recorded message boxes, fresh settings, and
// a way to act on a modal window once it is on screen.

#include "TestSupport.h"
#include "mMail.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace dialogstest {

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        mMail::ResetForTesting();
        mMail::GlobalsDefaults();
    }
    void TearDown() override { mMail::ResetForTesting(); }

    testsupport::ProgramFolder pf;
    testsupport::MsgBoxRecorder boxes;

    // The prompts of the boxes shown so far.
    QStringList prompts() const {
        QStringList p;
        for (const auto& s : boxes.shown()) p << s.prompt;
        return p;
    }
};

// Runs action once a modal window of type T is the active modal widget; a
// window that never comes leaves no timer behind after about ten seconds. The
// returned flag tells whether the action ran.
template <class T>
std::shared_ptr<bool> OnModal(std::function<void(T*)> action) {
    auto ran = std::make_shared<bool>(false);
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action, ran, ticks] {
        if (++*ticks > 2000) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        T* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!w || !w->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        *ran = true;
        QPointer<T> window(w);
        action(w);
        // A window the action left open would hold the test in its loop.
        if (window && window->isVisible()) {
            ADD_FAILURE() << "the window was left open";
            window->close();
        }
    });
    timer->start();
    return ran;
}

}  // namespace dialogstest
