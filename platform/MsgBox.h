#pragma once

// The modal message box of the desktop: a prompt, a style made of a button set
// and an icon, and a title; the answer is the number of the button pressed.

#include "Export.h"

#include <QString>
#include <functional>

class QAbstractButton;
class QMessageBox;

namespace MsgBoxStyle {
constexpr int OkOnly = 0;
constexpr int OkCancel = 1;
constexpr int AbortRetryIgnore = 2;
constexpr int YesNoCancel = 3;
constexpr int YesNo = 4;
constexpr int RetryCancel = 5;
constexpr int Critical = 16;
constexpr int Question = 32;
constexpr int Exclamation = 48;
constexpr int Information = 64;
}  // namespace MsgBoxStyle

namespace MsgBoxResult {
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Abort = 3;
constexpr int Retry = 4;
constexpr int Ignore = 5;
constexpr int Yes = 6;
constexpr int No = 7;
}  // namespace MsgBoxResult

// The title used when a caller passes none and the application has none.
inline constexpr const char kMsgBoxFallbackTitle[] = "Orvane";

using MsgBoxHandler = std::function<int(const QString& prompt, int style, const QString& title)>;

// Shows the box modally and returns the answer. The prompt is shown as plain text.
ORV_PLATFORM_API int MsgBox(const QString& prompt, int style, const QString& title);

// Replaces the box (tests answer without a window); an empty handler restores
// the real one. Returns the handler that was in place.
ORV_PLATFORM_API MsgBoxHandler SetMsgBoxHandler(MsgBoxHandler handler);

// Fills a box with the prompt (plain text; CR and LF break lines), the icon,
// buttons and default button of style, and the title. The modal box and the
// modeless one share it.
ORV_PLATFORM_API void MsgBoxSetUp(QMessageBox& box, const QString& prompt, int style, const QString& title);
// The answer for the button clicked in a box set up by MsgBoxSetUp; for none
// (the close box) Cancel when the box has one, else No, else its first button.
ORV_PLATFORM_API int MsgBoxAnswer(const QMessageBox& box, QAbstractButton* clicked);
