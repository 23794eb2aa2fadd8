#pragma once

// Drives real windows as a user does: mouse clicks and keys through QTest on
// the widgets a user would touch. Each call returns false when the user could
// not have done it (no such item, hidden or disabled), so a test fails on the
// assertion rather than by a click that lands nowhere.
//
// Modal message boxes are answered by MsgBoxRecorder (TestSupport.h); modal
// windows by WhenShown; modeless question boxes through their real buttons by
// ModelessBoxes.

#include "TestSupport.h"

#include <QPointer>
#include <QPoint>
#include <QString>
#include <Qt>
#include <functional>
#include <memory>
#include <vector>

class ListView;
class MsgBoxWindow;
class QWidget;

namespace testsupport {

// The centre of a widget in global pixels.
QPoint CentreOf(const QWidget* w);

// Clicks the item with key on a toolbar control (any widget offering the
// invokable ButtonControl(key)), at the centre of the item's control.
bool ClickToolbarItem(QWidget* toolbar, const QString& key);

// Picks the menu action whose object name is name, as a user does: a click on
// its menu's title in the window's menu bar, on each submenu, then on the
// action. An action of a context menu is picked when its menu is open.
bool PickMenuAction(QWidget* window, const QString& name);

// Clicks row (from 1) of a list view at its visual rectangle, scrolling it
// into view first; modifiers held (Ctrl, Shift) as given.
bool ClickListRow(ListView& list, int row, Qt::KeyboardModifiers modifiers = {});
bool DoubleClickListRow(ListView& list, int row);
// Types text into a widget as key presses, one a character, non-ASCII
// characters included (QTest's key clicks only carry Latin-1).
void TypeText(QWidget* target, const QString& text);

// Clicks the header of column (from 1).
bool ClickListColumn(ListView& list, int column, Qt::KeyboardModifiers modifiers = {});

// Types text into the label editor open in view (a list's or a tree's
// Widget()) over what it holds, then presses Return (commit) or Escape, and
// waits until the editor has closed.
bool TypeIntoLabelEditor(QWidget* view, const QString& text, bool commit = true);

// Runs action once the modal window that find returns is on screen (it is the
// active modal widget); returns a flag that tells whether it ran. A window that
// never shows does not leave the test waiting: after about ten seconds the
// active modal window, if any, is closed.
std::shared_ptr<bool> WhenShown(std::function<QWidget*()> find, std::function<void(QWidget*)> action);

// Every modeless question box shown while this lives; answers the open one by
// clicking its real button, or closes it by its close box.
class ModelessBoxes {
public:
    struct Shown {
        QString prompt;
        QString title;
    };
    ModelessBoxes();
    ~ModelessBoxes();

    const std::vector<Shown>& shown() const { return m_shown; }
    // The box most recently shown while it is still open; null otherwise.
    MsgBoxWindow* open() const;
    // Clicks the button that gives answer (6 Yes, 7 No) on the open box.
    bool answer(int answer);
    // Closes the open box as its close box does.
    bool close();

private:
    std::vector<Shown> m_shown;
    QPointer<MsgBoxWindow> m_last;
};

}  // namespace testsupport
