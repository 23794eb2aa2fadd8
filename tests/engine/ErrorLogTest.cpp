// The error log "Errors.Txt" and the message-box title rules.

#include "Runtime.h"
#include "RuntimeError.h"
#include "TestSupport.h"
#include "MsgBox.h"
#include "UtilsMdl.h"

#include <QFile>
#include <gtest/gtest.h>

using testsupport::MsgBoxRecorder;
using testsupport::ProgramFolder;
using testsupport::ReadFile;

namespace {

// Calls UtilsMdl::ErrorLog and compares both of its outputs: the bytes of the log in a program
// folder made for the test, and the message boxes caught by a MsgBoxRecorder. The clock, the
// silent flag and the application title are shared by the whole process, so SetUp fixes them
// before each test and TearDown gives back the clock and the silent flag. TitleRules runs outside
// this fixture and therefore sets and restores the title itself.
class ErrorLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetClockForTesting([] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); });
        UtilsMdl::gSilent = false;
        UtilsMdl::gAppTitle = QStringLiteral("Orvane");
    }
    void TearDown() override {
        SetClockForTesting({});
        UtilsMdl::gSilent = false;
    }
    ProgramFolder pf{false, false};
    QString log() const { return pf.file(QStringLiteral("Errors.Txt")); }
};

TEST_F(ErrorLogTest, TwoEntriesByteForByte) {
    MsgBoxRecorder boxes;
    UtilsMdl::ErrorLog(QStringLiteral("Bad header"), QString(), QString(), false);
    UtilsMdl::ErrorLog(RuntimeError(70, QStringLiteral("Permission denied")), QStringLiteral("UtilsMdl"),
                       QStringLiteral("Replace"), true);
    // The date is written day first, so 4 March 2026 gives 04/03/2026. Empty source and procedure
    // names drop their lines altogether, and a RuntimeError adds its number in brackets.
    const QByteArray expected =
        "Date               : 04/03/2026 05:06:07\r\n"
        "Error Description  : Bad header\r\n"
        "**------------------------------------------**\r\n"
        "Date               : 04/03/2026 05:06:07\r\n"
        "Error Description  : Permission denied  [70]\r\n"
        "Source File Name   : UtilsMdl\r\n"
        "Procedure Name     : Replace\r\n"
        "**------------------------------------------**\r\n";
    EXPECT_EQ(ReadFile(log()), expected);
    ASSERT_EQ(boxes.shown().size(), 1u);
    // The box has its own layout: no date, a lone CR between lines and different spacing before
    // the colons. Changing the log's format must not change this text.
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("Error Description  : Permission denied  [70]\r"
                                                      "Source File Name: UtilsMdl\rProcedure Name : Replace"));
    EXPECT_EQ(boxes.shown()[0].style, 64);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Orvane"));
}

TEST_F(ErrorLogTest, TheShowFlagAndSilentMode) {
    // Silent mode holds back ShowTrue but not ShowAlways. Other values, here 0 and 2, open no box.
    const struct { std::int16_t show; bool silent; bool boxShown; } cases[] = {
        {UtilsMdl::ShowTrue, false, true}, {UtilsMdl::ShowTrue, true, false}, {UtilsMdl::ShowAlways, true, true},
        {UtilsMdl::ShowAlways, false, true}, {0, false, false}, {2, false, false},
    };
    for (const auto& c : cases) {
        MsgBoxRecorder boxes;
        UtilsMdl::gSilent = c.silent;
        // The cases share one log that keeps growing, so each is judged by the growth since its
        // own start.
        const qsizetype before = ReadFile(log()).size();
        UtilsMdl::ErrorLog(QStringLiteral("x"), QStringLiteral("mMail"), QString(), c.show);
        EXPECT_GT(ReadFile(log()).size(), before) << c.show;  // always logged
        EXPECT_EQ(!boxes.shown().empty(), c.boxShown) << c.show << " silent " << c.silent;
    }
}

TEST_F(ErrorLogTest, ServerTextCannotForgeLogLines) {
    MsgBoxRecorder boxes;
    UtilsMdl::ErrorLog(QStringLiteral("-ERR nope\r\nError Description  : forged\n"), QStringLiteral("cMessage"),
                       QStringLiteral("Connect"), false);
    const QList<QByteArray> lines = ReadFile(log()).split('\n');
    ASSERT_EQ(lines.size(), 6);  // five lines and the empty rest after the last LF
    // Each CR or LF in the message becomes one space: the inner CRLF gives two, the final LF one.
    // The CR at the end belongs to the log's own line ending, left over by the split at LF.
    EXPECT_EQ(lines[1], QByteArray("Error Description  : -ERR nope  Error Description  : forged \r"));
}

TEST_F(ErrorLogTest, AnUnwritableLogLosesTheEntryButStillShowsTheBox) {
    MsgBoxRecorder boxes;
    // A folder of that name makes it impossible to open the log for writing, whatever the user's
    // rights.
    QDir().mkdir(log());  // a folder where the file should be
    UtilsMdl::ErrorLog(QStringLiteral("disk trouble"), QString(), QString(), true);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("Error Description  : disk trouble"));
}

TEST(MsgBoxShow, TitleRules) {
    MsgBoxRecorder boxes;
    boxes.answerWith({2});
    UtilsMdl::gAppTitle = QStringLiteral("  Orvane Client  ");
    EXPECT_EQ(UtilsMdl::MsgBoxShow(QStringLiteral("q"), 35, QString()), 2);
    UtilsMdl::gAppTitle = QStringLiteral("   ");
    UtilsMdl::MsgBoxShow(QStringLiteral("q"), 64, QString());
    // A title that is passed in is used as it stands, spaces included; only the application title
    // is trimmed, and the fallback replaces it when nothing is left.
    UtilsMdl::MsgBoxShow(QStringLiteral("q"), 64, QStringLiteral(" Mine "));
    ASSERT_EQ(boxes.shown().size(), 3u);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Orvane Client"));
    EXPECT_EQ(boxes.shown()[0].style, 35);
    EXPECT_EQ(boxes.shown()[1].title, QString::fromLatin1(kMsgBoxFallbackTitle));
    EXPECT_EQ(boxes.shown()[2].title, QStringLiteral(" Mine "));
    UtilsMdl::gAppTitle = QStringLiteral("Orvane");
}

}  // namespace
