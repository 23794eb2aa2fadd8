#include "CommonDialog.h"

#include "RuntimeError.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

OpenDialogHandler g_openHandler;

// A pattern the desktop matched differently: "*.*" means every name there,
// while Qt would ask for a dot.
QString qtPattern(QString pattern) {
    pattern = pattern.trimmed();
    return pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern;
}

// A default extension Qt can add: letters and digits only, without the dot.
QString plainSuffix(const QString& ext) {
    QString s = ext.startsWith(QLatin1Char('.')) ? ext.mid(1) : ext;
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]+$"));
    return plain.match(s).hasMatch() ? s : QString();
}

}  // namespace

QStringList NameFiltersFromFilter(const QString& filter) {
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i);
        const QString patterns = parts.at(i + 1);
        if (description.isEmpty() || patterns.isEmpty()) break;
        // Qt reads the patterns from the last parentheses of the entry; a
        // description that shows its own patterns loses them for ours.
        static const QRegularExpression shown(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
        description.remove(shown);
        if (description.isEmpty()) description = patterns;
        QStringList list;
        for (const QString& p : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) list << qtPattern(p);
        result << description + QStringLiteral(" (") + list.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return result;
}

OpenDialogHandler SetOpenDialogHandler(OpenDialogHandler handler) {
    OpenDialogHandler previous = std::move(g_openHandler);
    g_openHandler = std::move(handler);
    return previous;
}

void CommonDialog::ShowOpen() {
    m_fileTitle.clear();
    std::optional<QString> chosen;
    const QStringList filters = NameFiltersFromFilter(Filter);
    if (g_openHandler) {
        chosen = g_openHandler(*this);
    } else {
        QFileDialog box(m_owner, DialogTitle.isEmpty() ? QStringLiteral("Open") : DialogTitle);
        box.setAcceptMode(QFileDialog::AcceptOpen);
        box.setFileMode((Flags & CommonDialogFlags::FileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        if (!filters.isEmpty()) {
            box.setNameFilters(filters);
            const int index = FilterIndex >= 1 && FilterIndex <= filters.size() ? FilterIndex : 1;
            box.selectNameFilter(filters.at(index - 1));
        }
        const QString suffix = plainSuffix(DefaultExt);
        if (!suffix.isEmpty()) box.setDefaultSuffix(suffix);
        if (!InitDir.isEmpty()) box.setDirectory(InitDir);
        if (!FileName.isEmpty()) box.selectFile(FileName);
        if (box.exec() == QDialog::Accepted && !box.selectedFiles().isEmpty()) {
            chosen = box.selectedFiles().constFirst();
            const int picked = static_cast<int>(filters.indexOf(box.selectedNameFilter()));
            if (picked >= 0) FilterIndex = picked + 1;
        }
    }
    if (!chosen) {
        if (CancelError) throw RuntimeError(Err::CancelError, QStringLiteral("Cancel was selected."));
        return;
    }
    FileName = *chosen;
    m_fileTitle = QFileInfo(FileName).fileName();
}
