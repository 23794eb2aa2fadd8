#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;

// The splash window shown while the program starts.
class fSplash : public QDialog {
    Q_OBJECT
public:
    // The process-wide instance, created on first use.
    static fSplash* Instance();
    // Closes and releases the instance; nothing happens when there is none.
    static void Release();
    static bool Exists();

    QLabel* lblProductName = nullptr;
    QLabel* lblProductDesc = nullptr;
    QLabel* lblVersion = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    fSplash();
    static QPointer<fSplash> s_instance;
};
