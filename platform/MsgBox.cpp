/*
 * Asks a modal question and returns the number of the chosen button, or lets an installed handler
 * answer instead. MsgBox tries the process-wide g_handler first; without one, a QMessageBox is
 * filled by MsgBoxSetUp, run, and read by MsgBoxAnswer. Set-up has to come before the answer,
 * because the answer depends on the buttons the box was given.
 */
#include "MsgBox.h"

#include "TextUtils.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

MsgBoxHandler g_handler;

int showQtBox(const QString& prompt, int style, const QString& title) {
    QMessageBox box;
    MsgBoxSetUp(box, prompt, style, title);
    box.exec();
    return MsgBoxAnswer(box, box.clickedButton());
}

// 0 stands for "no known button"; MsgBoxAnswer relies on it to go on to its closing rules.
int answerOf(QMessageBox::StandardButton button) {
    switch (button) {
        case QMessageBox::Ok: return MsgBoxResult::Ok;
        case QMessageBox::Cancel: return MsgBoxResult::Cancel;
        case QMessageBox::Abort: return MsgBoxResult::Abort;
        case QMessageBox::Retry: return MsgBoxResult::Retry;
        case QMessageBox::Ignore: return MsgBoxResult::Ignore;
        case QMessageBox::Yes: return MsgBoxResult::Yes;
        case QMessageBox::No: return MsgBoxResult::No;
        default: return 0;
    }
}

}  // namespace

void MsgBoxSetUp(QMessageBox& box, const QString& prompt, int style, const QString& title) {
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    // The old box broke lines at CR as well as at LF; other control
    // characters (from a server's reply, say) show as blanks.
    QString text = TextUtils::ControlsBlanked(prompt, true);
    // CR LF pairs go first; otherwise each pair would become two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(text);
    // The style packs its parts into bit groups. For 36 (0x24), the mask 0xF0 leaves 32, the
    // question icon, and the mask 0x7 below leaves 4, Yes and No.
    switch (style & 0xF0) {
        case MsgBoxStyle::Critical: box.setIcon(QMessageBox::Critical); break;
        case MsgBoxStyle::Question: box.setIcon(QMessageBox::Question); break;
        case MsgBoxStyle::Exclamation: box.setIcon(QMessageBox::Warning); break;
        case MsgBoxStyle::Information: box.setIcon(QMessageBox::Information); break;
        default: box.setIcon(QMessageBox::NoIcon); break;
    }
    // The order of this list matters: the default button is picked by its position here, not by
    // where the platform places the buttons.
    std::vector<QMessageBox::StandardButton> choices;
    switch (style & 0x7) {
        case MsgBoxStyle::OkCancel: choices = {QMessageBox::Ok, QMessageBox::Cancel}; break;
        case MsgBoxStyle::AbortRetryIgnore: choices = {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore}; break;
        case MsgBoxStyle::YesNoCancel: choices = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}; break;
        case MsgBoxStyle::YesNo: choices = {QMessageBox::Yes, QMessageBox::No}; break;
        case MsgBoxStyle::RetryCancel: choices = {QMessageBox::Retry, QMessageBox::Cancel}; break;
        default: choices = {QMessageBox::Ok}; break;
    }
    QMessageBox::StandardButtons buttons;
    for (const auto c : choices) buttons |= c;
    box.setStandardButtons(buttons);
    // The second bit group picks the default button (0, 256, 512).
    const int defaultIndex = (style >> 8) & 0x3;
    // For 260 (256 + 4) the index is 1, so No is the default. An index past the list, such as 2
    // with Yes and No, sets no default.
    if (defaultIndex < static_cast<int>(choices.size())) box.setDefaultButton(choices[static_cast<size_t>(defaultIndex)]);
}

int MsgBoxAnswer(const QMessageBox& box, QAbstractButton* clicked) {
    if (clicked) {
        // A button that is not one of the known standard ones gives 0 and is treated like a closed
        // box.
        const int answer = answerOf(box.standardButton(clicked));
        if (answer != 0) return answer;
    }
    // Closing the box: Cancel when it has one, else No, else its first button.
    const QMessageBox::StandardButtons buttons = box.standardButtons();
    if (buttons & QMessageBox::Cancel) return MsgBoxResult::Cancel;
    if (buttons & QMessageBox::No) return MsgBoxResult::No;
    for (QAbstractButton* b : box.buttons())
        if (const int answer = answerOf(box.standardButton(b))) return answer;
    return MsgBoxResult::Ok;
}

int MsgBox(const QString& prompt, int style, const QString& title) {
    // The box blanks control characters itself (MsgBoxSetUp); a handler
    // sees the prompt as the box would show it.
    if (g_handler) return g_handler(TextUtils::ControlsBlanked(prompt, true), style, title);
    return showQtBox(prompt, style, title);
}

MsgBoxHandler SetMsgBoxHandler(MsgBoxHandler handler) {
    // A moved-from std::function has an unspecified value, so the assignment after this must stay.
    MsgBoxHandler previous = std::move(g_handler);
    g_handler = std::move(handler);
    return previous;
}
