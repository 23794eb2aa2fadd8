/*
 * Keeps the folder path, the full paths in m_rows and the rows of the list widget in step. SetPath
 * normalises and checks a folder, and fill() then rebuilds both lists, parents first and
 * sub-folders after them. A public index is a row number less m_parents, so m_rows, the widget's
 * rows and m_parents have to change together. Until the first SetPath there are no rows.
 */
#include "DirListBox.h"

#include "RuntimeError.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

QString Normalised(const QString& path) {
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

}  // namespace

DirListBox::DirListBox(QWidget* parent) : QWidget(parent) {
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("DirListBoxRows"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    setFocusProxy(m_list);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        m_listIndex = indexOfRow(m_list->row(item));
        Q_EMIT Click();
    });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const int row = m_list->row(item);
        // The argument refers into m_rows, which fill() clears; SetPath has made its own copy in
        // folder by then.
        if (row >= 0 && row < m_rows.size()) SetPath(m_rows[row]);
    });
}

void DirListBox::SetPath(const QString& path) {
    const QString folder = Normalised(path);
    if (!QFileInfo(folder).isDir()) throw RuntimeError(76, QStringLiteral("Path not found"));
    // Compared before m_path is overwritten. The same folder is still read again, only without
    // Change.
    const bool changed = folder != m_path;
    m_path = folder;
    fill();
    if (changed) Q_EMIT Change();
}

void DirListBox::Refresh() {
    if (!m_path.isEmpty()) fill();
}

void DirListBox::fill() {
    m_rows.clear();
    QStringList labels;
    // The parents from the top down, the folder itself last.
    QStringList chain;
    // For "/usr/lib" the chain is "/", "/usr", "/usr/lib", so m_parents is 3: row 2 is index -1
    // and row 3, the first sub-folder, is index 0.
    for (QString p = m_path; !p.isEmpty();) {
        chain.prepend(p);
        if (p == QLatin1String("/")) break;
        const QString up = QFileInfo(p).path();
        if (up == p) break;
        p = up;
    }
    m_parents = static_cast<int>(chain.size());
    for (int depth = 0; depth < chain.size(); ++depth) {
        m_rows << chain[depth];
        // The file name of "/" is empty, so the top row shows its path instead.
        const QString name = depth == 0 ? chain[depth] : QFileInfo(chain[depth]).fileName();
        labels << QString(depth * 2, QLatin1Char(' ')) + name;
    }
    const QStringList subs =
        QDir(m_path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    const QString indent(m_parents * 2, QLatin1Char(' '));
    for (const QString& name : subs) {
        m_rows << QDir(m_path).filePath(name);
        labels << indent + name;
    }

    // Clearing and selecting rows would otherwise send the widget's own selection signals to
    // anyone connected to it.
    const QSignalBlocker quiet(m_list);
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    m_list->addItems(labels);
    m_list->setUpdatesEnabled(true);
    m_listIndex = -1;
    m_list->setCurrentRow(m_parents - 1);
}

int DirListBox::ListCount() const { return static_cast<int>(m_rows.size()) - m_parents; }

QString DirListBox::List(int index) const {
    const int row = index + m_parents;
    return row >= 0 && row < m_rows.size() ? m_rows[row] : QString();
}

void DirListBox::SetListIndex(int index) {
    const int row = index + m_parents;
    if (row < 0 || row >= m_rows.size()) throw RuntimeError(380, QStringLiteral("Invalid property value"));
    m_listIndex = index;
    const QSignalBlocker quiet(m_list);
    m_list->setCurrentRow(row);
}

QListWidgetItem* DirListBox::Row(int index) const {
    const int row = index + m_parents;
    return row >= 0 && row < m_rows.size() ? m_list->item(row) : nullptr;
}
