// The browser pane.

#include "fMail.h"

void fMail::BrowserViewShow() {}

void fMail::BrowserAddressNevigate(QString& pAddress) {}

void fMail::BrowserClickLink(const QString& pAddressText, std::int32_t pSelStart) {}

void fMail::BrowserStop() {}

void fMail::BrowserGoBack() {}

void fMail::BrowserGoForward() {}

void fMail::BrowserGoHome() {}

void fMail::BrowserGoSearch() {}

void fMail::BrowserPrint() {}

void fMail::cmbURL_Click() {}

void fMail::cmbURL_GotFocus() {}

void fMail::cmbURL_KeyPress(int& KeyAscii) {}

void fMail::txtBodyMessage_Click() {}
