#pragma once

// The modeless question box: ShowPrompt shows the prompt with Yes and No and
// returns at once; the answer arrives later through Terminate (6 Yes, 7 No; the
// window's close box answers 7). One box per owner: ShowPrompt while the box is
// still open replaces its prompt and title instead of opening a second one.
// Close() takes the box down without an answer. The prompt is plain text.

#include "Export.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

class QAbstractButton;
class QDialog;
class QMessageBox;
class QWidget;

class ORV_PLATFORM_API MsgBoxWindow : public QObject {
    Q_OBJECT
public:
    // The box opens over owner (which may be null) and is closed with it.
    explicit MsgBoxWindow(QWidget* owner = nullptr);
    ~MsgBoxWindow() override;

    // buttons is a message-box style (36: Yes and No with the question icon);
    // an empty title shows the application's name.
    // The three further arguments are accepted and not used.
    void ShowPrompt(const QString& prompt, int buttons, const QString& title,
                    const QVariant& a = QVariant(), const QVariant& b = QVariant(), const QVariant& c = QVariant());
    // Closes the box without raising Terminate; does nothing when it is closed.
    void Close();

    bool IsOpen() const;
    // The box's window (null while it is closed), its prompt as shown, and the
    // button that answers with answer (6 or 7; null when the box has none).
    QDialog* Window() const;
    QString Prompt() const;
    QAbstractButton* Button(int answer) const;

    // Tests: a process-wide hook that receives every box when it is shown.
    // Returns the hook that was in place; an empty one removes it.
    using ShownHook = std::function<void(MsgBoxWindow& box)>;
    static ShownHook SetShownHook(ShownHook hook);

Q_SIGNALS:
    void Terminate(int answer);

private:
    void answer(int value);

    QPointer<QWidget> m_owner;
    QPointer<QMessageBox> m_box;
};
