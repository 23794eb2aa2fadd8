#pragma once

// What every stand-in control shares with the old controls: a free text Tag,
// positions and sizes in twips, colours as &HBBGGRR numbers, and the mouse
// button and shift codes of the mouse events.

#include "Export.h"

#include <QColor>
#include <QString>
#include <Qt>
#include <cstdint>

class QKeyEvent;
class QLineEdit;
class QMouseEvent;
class QPushButton;
class QObject;
class QWidget;

// The Tag of a control (any QObject); empty when never set.
ORV_PLATFORM_API QString ControlTag(const QObject* control);
ORV_PLATFORM_API void SetControlTag(QObject* control, const QString& tag);

// Geometry in twips. The value set is kept as the model value and read back
// exactly while the widget still sits where it was put; a widget moved by
// other means reads its pixel geometry in twips.
namespace Twips {
ORV_PLATFORM_API int Left(const QWidget* w);
ORV_PLATFORM_API int Top(const QWidget* w);
ORV_PLATFORM_API int Width(const QWidget* w);
ORV_PLATFORM_API int Height(const QWidget* w);
ORV_PLATFORM_API void SetLeft(QWidget* w, int twips);
ORV_PLATFORM_API void SetTop(QWidget* w, int twips);
ORV_PLATFORM_API void SetWidth(QWidget* w, int twips);
ORV_PLATFORM_API void SetHeight(QWidget* w, int twips);
ORV_PLATFORM_API void Move(QWidget* w, int left, int top, int width, int height);
// A push button (no automatic default) and a one-line text box placed in twips.
ORV_PLATFORM_API QPushButton* NewButton(QWidget* parent, const QString& caption, int left, int top, int width, int height);
ORV_PLATFORM_API QLineEdit* NewTextBox(QWidget* parent, const QString& text, int left, int top, int width, int height);
}  // namespace Twips

// Colours as the old controls stored them: &HBBGGRR.
ORV_PLATFORM_API QColor ColorFromBgr(std::uint32_t bgr);
ORV_PLATFORM_API std::uint32_t BgrFromColor(const QColor& c);
// The back colour of a widget (its palette's window colour) as &HBBGGRR.
ORV_PLATFORM_API std::uint32_t BackColor(const QWidget* w);
ORV_PLATFORM_API void SetBackColor(QWidget* w, std::uint32_t bgr);

// Mouse codes: button 1 left, 2 right, 4 middle; shift 1 Shift, 2 Ctrl, 4 Alt.
// Key codes of the KeyDown events: the desktop's (37 Left, 38 Up, 39 Right,
// 40 Down, 46 Delete, 13 Enter, 27 Escape, letters and digits as their
// upper-case character; 0 for a key without a code).
namespace MouseCode {
ORV_PLATFORM_API std::int16_t Button(Qt::MouseButtons buttons);
ORV_PLATFORM_API std::int16_t Shift(Qt::KeyboardModifiers modifiers);
// The old code of a key (46 Delete, 13 Enter, letters and digits by the
// code of their capital or digit; 0 for keys without one).
ORV_PLATFORM_API std::int16_t KeyCode(const QKeyEvent* e);
}  // namespace MouseCode

