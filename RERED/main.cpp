#include "FolderPicker.h"
#include "ProgramWindows.h"
#include "fContacts.h"
#include "fGetPath.h"
#include "fMessage.h"
#include "mMail.h"

#include <QApplication>

#include <csignal>
#include <sys/stat.h>

int main(int argc, char** argv) {
    // The user's mail, address book and settings are private: every file the
    // program makes is the user's alone (0600), every folder too (0700).
    ::umask(077);
    // A file past the size limit fails its write (EFBIG), which is reported,
    // instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    QApplication::setApplicationVersion(QStringLiteral(ORV_VERSION));
    WindowServicesSet(std::make_unique<ProgramWindows>());
    mMail::ContactsPickerFactorySet([] { return std::make_unique<fContacts>(); });
    fMessage::RegisterFactory();
    FolderPicker::Set(&fGetPath::Show);
    if (!mMail::Main()) return mMail::ExitNoDefaultAccount;
    return QApplication::exec();
}
