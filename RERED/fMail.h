#pragma once

#include <QMainWindow>
#include <QPointer>

// The main window.
class fMail : public QMainWindow {
    Q_OBJECT
public:
    // The process-wide main window, created on first use. Null (through
    // Existing) after it has closed.
    static fMail* Instance();
    static fMail* Existing();

    QString sInboxMessagePre;
    QString sOutboxMessagePre;

    ~fMail() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    fMail();
    void Form_Load();

    bool m_loaded = false;
    static QPointer<fMail> s_instance;
};
