#pragma once

#include <QDialog>
#include <QPointer>

class QPushButton;

// The accounts dialog.
class fAccountProps : public QDialog {
    Q_OBJECT
public:
    static fAccountProps* Instance();
    static void Release();

    bool bConnect = false;
    QPushButton* btnConnect = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    fAccountProps();
    void btnConnect_Click();
    void btnCancel_Click();

    static QPointer<fAccountProps> s_instance;
};
