// Closing a message window while its own work lets messages run: the close
// waits for the work and happens once; nothing runs on a released window.
// This program also runs address-sanitised.

#include "MessageWindowFixture.h"
#include "mMailAddress.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace messagewindowtest;

namespace {

class Reentry : public MessageWindowTest {
protected:
    static void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    static fMessage* shownWindow() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<fMessage*>(w); m && m->isVisible()) return m;
        return nullptr;
    }
};

TEST_F(Reentry, CloseAndEscDuringTheLoad) {
    int closes = 0;
    QTimer::singleShot(0, [&] {
        if (fMessage* w = shownWindow()) {
            ++closes;
            QTest::keyClick(w, Qt::Key_Escape);
            w->close();
        }
    });
    QPointer<fMessage> w = open(QString(), true, true);
    EXPECT_EQ(closes, 1);
    settle();
    EXPECT_TRUE(w.isNull());
}

class ClosingPicker : public mMail::ContactsPicker {
public:
    void mShow(const QString&, const QString&) override {
        // As a modal picker would: the window's close arrives meanwhile.
        if (QWidget* w = QApplication::activeWindow() ? QApplication::activeWindow() : nullptr) w->close();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<fMessage*>(w)) {
                QTest::keyClick(m, Qt::Key_Escape);
                m->close();
            }
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    bool bConfirm() const override { return true; }
    QString sOutputNames() const override { return QStringLiteral("Ann"); }
    QString sOutputAddresses() const override { return QStringLiteral("ann@x.org"); }
    QList<mMail::PickedContact> sOutputContacts() const override {
        return {{QStringLiteral("Ann"), {QStringLiteral("ann@x.org")}}};
    }
};

TEST_F(Reentry, CloseDuringThePickerAsksOnceAfterIt) {
    mMail::ContactsPickerFactorySet([] { return std::make_unique<ClosingPicker>(); });
    testsupport::MsgBoxRecorder boxes;
    boxes.answerWith({7});  // No to the save question
    QPointer<fMessage> w = open(QString(), true, true);
    QTest::mouseClick(w->btnToCaption, Qt::LeftButton);
    settle();
    mMail::ContactsPickerFactorySet(nullptr);
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(boxes.shown().size(), 1u);  // the save question, once
    EXPECT_TRUE(files(QStringLiteral("Outbox")).isEmpty());
}

}  // namespace
