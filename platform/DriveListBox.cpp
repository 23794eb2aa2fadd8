/*
 * Fills a combo box with mount points and keeps the same list in m_drives, so that an index means
 * the same entry in both. Refresh rebuilds the two together, and SetDrive searches m_drives and
 * selects by index.
 */
#include "DriveListBox.h"

#include <QComboBox>
#include <QDir>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QVBoxLayout>

DriveListBox::DriveListBox(QWidget* parent) : QWidget(parent) {
    m_box = new QComboBox(this);
    m_box->setObjectName(QStringLiteral("DriveListBoxEntries"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_box);
    setFocusProxy(m_box);
    Refresh();
    connect(m_box, &QComboBox::activated, this, [this] { Q_EMIT Change(); });
}

void DriveListBox::Refresh() {
    QStringList drives{QStringLiteral("/")};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid()) continue;
        const QString root = QDir::cleanPath(volume.rootPath());
        if (!drives.contains(root)) drives << root;
    }
    // Sorting starts after the first entry because "/" has to stay at index 0, the fallback here
    // and in SetDrive.
    std::sort(drives.begin() + 1, drives.end());
    const QString chosen = Drive();
    m_drives = drives;
    const QSignalBlocker quiet(m_box);
    m_box->clear();
    m_box->addItems(drives);
    // A drive no longer mounted gives -1, which becomes 0, "/"; no Change is raised.
    m_box->setCurrentIndex(qMax(0, static_cast<int>(drives.indexOf(chosen))));
}

QString DriveListBox::Drive() const { return m_box->currentText(); }

void DriveListBox::SetDrive(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    int best = 0;
    for (int i = 1; i < m_drives.size(); ++i) {
        const QString& d = m_drives[i];
        // The added slash keeps "/mnt" from claiming "/mntx", while "/mnt/usb" beats "/mnt" for
        // "/mnt/usb/a".
        if ((clean == d || clean.startsWith(d + QLatin1Char('/'))) && d.size() > m_drives[best].size()) best = i;
    }
    if (best == m_box->currentIndex()) return;
    {
        const QSignalBlocker quiet(m_box);
        m_box->setCurrentIndex(best);
    }
    Q_EMIT Change();
}
