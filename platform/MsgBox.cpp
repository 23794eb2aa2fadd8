#include "MsgBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

MsgBoxHandler g_handler;

int showQtBox(const QString& prompt, int style, const QString& title) {
    QMessageBox box;
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    // The old box broke lines at CR as well as at LF.
    QString text = prompt;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(text);
    switch (style & 0xF0) {
        case MsgBoxStyle::Critical: box.setIcon(QMessageBox::Critical); break;
        case MsgBoxStyle::Question: box.setIcon(QMessageBox::Question); break;
        case MsgBoxStyle::Exclamation: box.setIcon(QMessageBox::Warning); break;
        case MsgBoxStyle::Information: box.setIcon(QMessageBox::Information); break;
        default: break;
    }
    struct Choice { QMessageBox::StandardButton button; int answer; };
    std::vector<Choice> choices;
    switch (style & 0x7) {
        case MsgBoxStyle::OkCancel: choices = {{QMessageBox::Ok, MsgBoxResult::Ok}, {QMessageBox::Cancel, MsgBoxResult::Cancel}}; break;
        case MsgBoxStyle::AbortRetryIgnore: choices = {{QMessageBox::Abort, MsgBoxResult::Abort}, {QMessageBox::Retry, MsgBoxResult::Retry}, {QMessageBox::Ignore, MsgBoxResult::Ignore}}; break;
        case MsgBoxStyle::YesNoCancel: choices = {{QMessageBox::Yes, MsgBoxResult::Yes}, {QMessageBox::No, MsgBoxResult::No}, {QMessageBox::Cancel, MsgBoxResult::Cancel}}; break;
        case MsgBoxStyle::YesNo: choices = {{QMessageBox::Yes, MsgBoxResult::Yes}, {QMessageBox::No, MsgBoxResult::No}}; break;
        case MsgBoxStyle::RetryCancel: choices = {{QMessageBox::Retry, MsgBoxResult::Retry}, {QMessageBox::Cancel, MsgBoxResult::Cancel}}; break;
        default: choices = {{QMessageBox::Ok, MsgBoxResult::Ok}}; break;
    }
    QMessageBox::StandardButtons buttons;
    for (const auto& c : choices) buttons |= c.button;
    box.setStandardButtons(buttons);
    // The second bit group picks the default button (0, 256, 512).
    const int defaultIndex = (style >> 8) & 0x3;
    if (defaultIndex < static_cast<int>(choices.size())) box.setDefaultButton(choices[defaultIndex].button);
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const auto& c : choices)
        if (c.button == pressed) return c.answer;
    // Closing the box: Cancel when it has one, else the only button.
    for (const auto& c : choices)
        if (c.answer == MsgBoxResult::Cancel) return c.answer;
    return choices.front().answer;
}

}  // namespace

int MsgBox(const QString& prompt, int style, const QString& title) {
    if (g_handler) return g_handler(prompt, style, title);
    return showQtBox(prompt, style, title);
}

MsgBoxHandler SetMsgBoxHandler(MsgBoxHandler handler) {
    MsgBoxHandler previous = std::move(g_handler);
    g_handler = std::move(handler);
    return previous;
}
