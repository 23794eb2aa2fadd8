#include "fAccountProps.h"

#include "Runtime.h"

#include <QPushButton>

QPointer<fAccountProps> fAccountProps::s_instance;

fAccountProps* fAccountProps::Instance() {
    if (!s_instance) s_instance = new fAccountProps();
    return s_instance;
}

void fAccountProps::Release() {
    delete s_instance.data();
    s_instance = nullptr;
}

fAccountProps::fAccountProps() {
    setWindowTitle(QStringLiteral("Accounts Properties"));
    setFixedSize(TwipsToPixels(8280), TwipsToPixels(7080));
    btnConnect = new QPushButton(QStringLiteral("&OK"), this);
    btnConnect->setGeometry(TwipsToPixels(7200), TwipsToPixels(6570), TwipsToPixels(900), TwipsToPixels(375));
    btnConnect->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setGeometry(TwipsToPixels(6240), TwipsToPixels(6570), TwipsToPixels(900), TwipsToPixels(375));
    connect(btnConnect, &QPushButton::clicked, this, &fAccountProps::btnConnect_Click);
    connect(btnCancel, &QPushButton::clicked, this, &fAccountProps::btnCancel_Click);
}

void fAccountProps::btnConnect_Click() {
    bConnect = true;
    accept();
}

void fAccountProps::btnCancel_Click() {
    bConnect = false;
    reject();
}
