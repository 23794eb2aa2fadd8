// FTP operations of the mail session: one operation per call of FTPTransfer
// on the FTP control bound to the instance, and the control's events turned
// into ShowState reports.

#include "cMail.h"

#include "XTFtp.h"
#include "mMail.h"

#include <QFileInfo>
#include <QPointer>

namespace {

// bytes × 100 ÷ total, rounded to the nearest whole number (a half to the
// even neighbour), kept within 0 to 100. A total that is not known (0 or
// less) gives 0 until the transfer completes, then 100.
int TransferPercent(qint64 bytes, qint64 total, bool complete) {
    if (total <= 0) return complete ? 100 : 0;
    if (bytes <= 0) return 0;
    if (bytes >= total) return 100;
    const qint64 scaled = bytes * 100;  // bytes < total: no overflow for any real file
    qint64 q = scaled / total;
    const qint64 r = scaled % total;
    if (2 * r > total || (2 * r == total && (q % 2) != 0)) ++q;
    return static_cast<int>(q);
}

}  // namespace

void cMail::ftpBound(QObject* before, XTFtp* now) {
    if (before) QObject::disconnect(before, nullptr, this, nullptr);
    if (!now) return;
    connect(now, &XTFtp::Error, this, &cMail::FtpOnError);
    connect(now, &XTFtp::OnFTPError, this, &cMail::FtpOnFTPError);
    connect(now, &XTFtp::OnLogin, this, &cMail::FtpOnLogin);
    connect(now, &XTFtp::OnHostResponse, this, &cMail::FtpOnHostResponse);
    connect(now, &XTFtp::OnAsyncEvent, this, &cMail::FtpOnAsyncEvent);
    connect(now, &XTFtp::OnDirList, this, &cMail::FtpOnDirList);
    connect(now, &XTFtp::OnTransferEnded, this, &cMail::FtpOnTransferEnded);
}

bool cMail::ftpSessionReady(const QPointer<XTFtp>& ftp) {
    QPointer<cMail> self(this);
    auto alive = [&] { return !self.isNull() && !ftp.isNull(); };
    if (!mMail::gDialUp) return false;
    bool wanted = true;
    mMail::gDialUp->SetConnected(wanted);
    if (!mMail::gDialUp->IsConnected() || !alive()) return false;
    if (ftp->Connected()) return true;
    Q_EMIT ShowState(QStringLiteral("Connecting '") + mMail::FTPAddress + QStringLiteral("'  ..."), 0, 0, 0, false);
    if (!alive()) return false;
    ftp->UserName = mMail::FTPUserName;
    ftp->PassWord = mMail::FTPPassword;
    ftp->RemoteHost = mMail::FTPAddress;
    ftp->InitDir = mMail::FTPInitFolder;
    ftp->TimeOut = mMail::TimeOutFTP;
    ftp->FileType = 1;  // binary
    ftp->AsyncMode = false;
    ftp->Connect();
    if (!alive() || !ftp->Connected()) return false;
    ftp->AsyncMode = true;
    return true;
}

XTFtp* cMail::ftpWaitingCommand(const QString& pRemoteFile) {
    sFTPData.clear();
    QPointer<cMail> self(this);
    QPointer<XTFtp> ftp(oFTPControl.get());
    if (!ftp || !ftpSessionReady(ftp) || !self || !ftp) return nullptr;
    ftp->RemoteFile = pRemoteFile;
    ftp->AsyncMode = false;
    return ftp;
}

int cMail::FTPDeleteFiles(const QStringList& pRemoteFiles, QStringList& pRefusals, bool& pBrokeOff) {
    pRefusals.clear();
    pBrokeOff = false;
    try {
        QPointer<cMail> self(this);
        if (!oFTPControl || pRemoteFiles.isEmpty()) return 0;
        XTFtp* ftp = ftpWaitingCommand(pRemoteFiles.last());
        if (!ftp) return -1;
        const int acted = ftp->DELE(pRemoteFiles, pRefusals, pBrokeOff);
        return self ? acted : 0;
    } catch (...) {
        return 0;
    }
}

qint64 cMail::FTPFileSize(const QString& pRemoteFile) {
    try {
        if (!oFTPControl || pRemoteFile.isEmpty()) return -1;
        XTFtp* ftp = ftpWaitingCommand(pRemoteFile);
        return ftp ? ftp->SIZE(pRemoteFile) : -1;
    } catch (...) {
        return -1;
    }
}

bool cMail::FTPTransfer(int pTransferMode, const QString& pRemoteFile, const QString& pLocalFile,
                        const QVariant& pNewObject, bool pTransferInProccess) {
    Q_UNUSED(pNewObject);
    try {
        sFTPData.clear();
        // The control and this instance belong to a window that may close
        // while a command waits: both are checked again after every wait.
        QPointer<cMail> self(this);
        QPointer<XTFtp> ftp(oFTPControl.get());
        if (!ftp) return false;
        auto alive = [&] { return !self.isNull() && !ftp.isNull(); };

        if (pTransferMode != 8 && (!ftpSessionReady(ftp) || !alive())) return false;

        if (!pLocalFile.isEmpty()) ftp->LocalFile = pLocalFile;
        if (!pRemoteFile.isEmpty()) ftp->RemoteFile = pRemoteFile;

        // Commands other than the transfers wait for their answer.
        auto synchronous = [&] {
            if (ftp->AsyncMode) ftp->AsyncMode = false;
        };
        // A transfer the control refuses before it starts (a local file that
        // cannot be read, a name that cannot be sent) raises no completion of
        // its own; the transfer window waits for one, so it is reported here.
        auto refused = [&](const QString& verb) {
            if (!alive()) return;
            Q_EMIT FTPTransferEnded(false, QStringLiteral("The transfer could not be started"));
            if (!alive()) return;
            const QFileInfo localInfo(ftp->LocalFile);
            const qint64 total = verb == QLatin1String("STOR") && localInfo.exists() ? localInfo.size() : 0;
            Q_EMIT ShowState(sBytesTransferredCaption + QStringLiteral("0 / ") + QString::number(total), total, 0, 0, true);
        };
        // The answer of a command that waits for it; the instance may have
        // gone meanwhile.
        bool answer = true;
        switch (pTransferMode) {
        case 1:
            ftp->AsyncMode = true;
            if (!ftp->STOR(pLocalFile, pRemoteFile)) refused(QStringLiteral("STOR"));
            break;
        case 2:
            ftp->AsyncMode = true;
            if (!ftp->RETR()) refused(QStringLiteral("RETR"));
            break;
        case 3:
            synchronous();
            answer = ftp->CWD(ftp->RemoteFile);
            break;
        case 4:
            synchronous();
            answer = ftp->DELE(ftp->RemoteFile);
            break;
        case 5:
            synchronous();
            answer = ftp->MKD(ftp->RemoteFile);
            break;
        case 6:
            synchronous();
            answer = ftp->LIST(ftp->RemoteFile == QLatin1String("/") ? QString() : ftp->RemoteFile);
            break;
        case 7:
            synchronous();
            answer = ftp->RNFR(ftp->RemoteFile, ftp->LocalFile);
            break;
        case 8:
            if (!pTransferInProccess) ftp->AsyncMode = false;
            if (ftp->Connected()) {
                if (pTransferInProccess) ftp->ABOR();
                if (!alive()) return false;
                ftp->QUIT();
                if (!alive()) return false;
            }
            ftp->LocalClose();
            break;
        case 9:
            synchronous();
            answer = ftp->RMD(ftp->RemoteFile);
            break;
        case 10:
            synchronous();
            answer = ftp->SIZE(ftp->RemoteFile) >= 0;  // the size itself is not kept
            break;
        case 11:
            synchronous();
            answer = ftp->CDUP();
            break;
        case 12: {
            const QString folder = ftp->PWD();
            if (!self) return false;
            sFTPData = folder;
            answer = !folder.isEmpty();
            break;
        }
        default:
            break;  // nothing is sent
        }
        return !self.isNull() && answer;
    } catch (...) {
        return false;
    }
}

// ---- Events of the FTP control ----------------------------------------------------

void cMail::FtpOnError(int Number, const QString& Description, bool* CancelDisplay) {
    Q_UNUSED(Number);
    Q_UNUSED(CancelDisplay);  // left as the control set it
    Q_EMIT ShowState(QStringLiteral("Error: ") + Description, 0, 0, 0, false);
}

void cMail::FtpOnFTPError(int Code, const QString& Text) {
    Q_UNUSED(Code);
    Q_EMIT ShowState(QStringLiteral("In Error: ") + Text, 0, 0, 0, false);
}

void cMail::FtpOnLogin(int ResultCode) {
    Q_EMIT ShowState(QStringLiteral("Login is On - ") + QString::number(ResultCode), 0, 0, 0, false);
}

void cMail::FtpOnHostResponse(int Code, const QString& Verb, const QString& Response) {
    Q_UNUSED(Code);
    if (Verb == QLatin1String("CONNECT")) return;
    QString text;
    if (Response.isEmpty()) text = Verb;
    else if (Verb.isEmpty()) text = Response;
    else text = Verb + QStringLiteral(" - ") + Response;
    Q_EMIT ShowState(text, 0, 0, 0, false);
}

void cMail::FtpOnAsyncEvent(qint64 FileSize, qint64 BytesSoFar, const QString& Verb, bool Complete) {
    // A transfer that moved no byte reports only its end: an empty file, or a
    // transfer that failed or was stopped before its first byte. The transfer
    // window waits for that end.
    if (BytesSoFar <= 0 && !Complete) return;
    const qint64 bytes = BytesSoFar > 0 ? BytesSoFar : 0;
    qint64 total = FileSize;
    if (Verb == QLatin1String("STOR")) {
        // An upload's total is the local file's length, whatever the control reports.
        const QFileInfo local(oFTPControl ? oFTPControl->LocalFile : QString());
        total = local.exists() ? local.size() : 0;
    }
    const QString text = sBytesTransferredCaption + QString::number(bytes) + QStringLiteral(" / ") + QString::number(total);
    // A transfer that failed completes at 0 %, whatever arrived.
    const bool failed = Complete && m_transferFailed;
    if (Complete) m_transferFailed = false;
    Q_EMIT ShowState(text, total, bytes, failed ? 0 : TransferPercent(bytes, total, Complete), Complete);
}

void cMail::FtpOnDirList(const QString& Block, bool Complete, int Code) {
    Q_UNUSED(Complete);
    Q_UNUSED(Code);
    if (!Block.isEmpty()) sFTPData = Block;  // the latest block replaces the text
}

void cMail::FtpOnTransferEnded(bool Succeeded, const QString& Error) {
    // The completion report follows at once, from the same control.
    m_transferFailed = !Succeeded;
    Q_EMIT FTPTransferEnded(Succeeded, Error);
}
