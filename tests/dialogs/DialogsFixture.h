#pragma once

// Shared by the dialog tests: a program folder of its own with "Mail.Mdb"
// made from the shipped script, recorded message boxes, fresh settings, and
// a way to act on a modal window once it is on screen.

#include "ProgramWindows.h"
#include "TestSupport.h"
#include "WindowDriver.h"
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
    void TearDown() override {
        WindowServicesSet({});
        mMail::ResetForTesting();
    }

    testsupport::ProgramFolder pf;
    testsupport::MsgBoxRecorder boxes;

    // The prompts of the boxes shown so far.
    QStringList prompts() const {
        QStringList p;
        for (const auto& s : boxes.shown()) p << s.prompt;
        return p;
    }
};

// Runs action once a modal window of type T is the active modal widget (see
// WhenShown); the action must close it. The flag tells whether it ran.
template <class T>
std::shared_ptr<bool> OnModal(std::function<void(T*)> action) {
    return testsupport::WhenShown([] { return static_cast<QWidget*>(qobject_cast<T*>(QApplication::activeModalWidget())); },
                                  [action](QWidget* w) {
                                      QPointer<QWidget> window(w);
                                      action(static_cast<T*>(w));
                                      // A window left open would hold the test in its loop.
                                      if (window && window->isVisible()) {
                                          ADD_FAILURE() << "the window was left open";
                                          window->close();
                                      }
                                  });
}

// The program's real windows behind the start-up, as the program registers them.
inline void RegisterWindows() { WindowServicesSet(std::make_unique<ProgramWindows>()); }

}  // namespace dialogstest
