/*
 * Runs the Open, font and colour boxes modally and carries the choices back into the
 * CommonDialog's properties. Each Show method first looks for a handler in file-level variables,
 * which all dialogs share, and builds a Qt box only when there is none. Both ways yield an
 * optional: no value leads to cancelled(), which throws if CancelError is set and otherwise lets
 * the method end with the earlier choice in place. RealFontBox returns its result as a FontChoice,
 * so ShowFont changes no property before OK.
 */
#include "CommonDialog.h"

#include "RuntimeError.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGroupBox>
#include <QLayout>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>

namespace {

OpenDialogHandler g_openHandler;
FontDialogHandler g_fontHandler;
ColorDialogHandler g_colorHandler;
ScreenFontsHandler g_screenFonts;

// The group of the font box that holds its effects (the one with check boxes).
QGroupBox* EffectsGroup(QFontDialog& box) {
    // Finding the group by its check boxes needs Qt's own widgets, so RealFontBox must keep the
    // native box off. On null the box is shown without a colour button.
    for (QGroupBox* group : box.findChildren<QGroupBox*>())
        if (!group->findChildren<QCheckBox*>().isEmpty()) return group;
    return nullptr;
}

void ShowSwatch(QPushButton* button, const QColor& color) {
    QPixmap swatch(16, 16);
    swatch.fill(color.isValid() ? color : QColor(Qt::black));
    button->setIcon(swatch);
}

// The real font box. Qt's box shows underline and strikethrough but no
// colour: with effects a colour button is added to that group, without them
// the group is hidden.
std::optional<FontChoice> RealFontBox(const CommonDialog& dialog, QWidget* owner) {
    QFont preset;
    if (!dialog.FontName.isEmpty()) preset.setFamilies(QStringList{dialog.FontName});
    if (dialog.FontSize > 0) preset.setPointSizeF(dialog.FontSize);
    preset.setBold(dialog.FontBold);
    preset.setItalic(dialog.FontItalic);
    preset.setUnderline(dialog.FontUnderline);
    preset.setStrikeOut(dialog.FontStrikethru);
    QFontDialog box(preset, owner);
    box.setOption(QFontDialog::DontUseNativeDialog);
    if (!dialog.DialogTitle.isEmpty()) box.setWindowTitle(dialog.DialogTitle);
    const bool effects = (dialog.Flags & CommonDialogFlags::Effects) != 0;
    // A working copy: the dialog is const here, and a colour picked before Cancel is dropped with
    // it.
    QColor color = dialog.Color;
    if (QGroupBox* group = EffectsGroup(box)) {
        if (!effects) {
            group->hide();
        } else if (group->layout()) {
            auto* pick = new QPushButton(QStringLiteral("Co&lor..."), group);
            pick->setObjectName(QStringLiteral("fontBoxColor"));
            ShowSwatch(pick, color);
            // The captured references stay valid because clicks arrive while exec() runs below,
            // inside this function.
            QObject::connect(pick, &QPushButton::clicked, &box, [&box, pick, &color] {
                const QColor chosen = QColorDialog::getColor(color.isValid() ? color : QColor(Qt::black), &box);
                if (!chosen.isValid()) return;
                color = chosen;
                ShowSwatch(pick, color);
            });
            group->layout()->addWidget(pick);
        }
    }
    if (box.exec() != QDialog::Accepted) return std::nullopt;
    const QFont chosen = box.selectedFont();
    FontChoice choice;
    choice.name = chosen.family();
    // pointSizeF is -1 for a font sized in pixels; the preset size is kept then.
    choice.size = chosen.pointSizeF() > 0 ? chosen.pointSizeF() : dialog.FontSize;
    choice.bold = chosen.bold();
    choice.italic = chosen.italic();
    // Without effects the box shows neither, so they stay as preset.
    choice.underline = effects ? chosen.underline() : dialog.FontUnderline;
    choice.strikethru = effects ? chosen.strikeOut() : dialog.FontStrikethru;
    choice.color = color;
    return choice;
}

// A pattern the desktop matched differently: "*.*" means every name there,
// while Qt would ask for a dot.
QString qtPattern(QString pattern) {
    pattern = pattern.trimmed();
    return pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern;
}

// A default extension Qt can add: letters and digits only, without the dot.
QString plainSuffix(const QString& ext) {
    // ".txt" and "txt" both give "txt", while "tar.gz" or "*" gives an empty text, for which
    // ShowOpen sets no suffix.
    QString s = ext.startsWith(QLatin1Char('.')) ? ext.mid(1) : ext;
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]+$"));
    return plain.match(s).hasMatch() ? s : QString();
}

}  // namespace

// Parts are read in pairs, and a last part without a partner is ignored. "Text
// (*.txt)|*.txt;*.log|All|*.*" gives "Text (*.txt *.log)" and "All (*)".
QStringList NameFiltersFromFilter(const QString& filter) {
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i);
        const QString patterns = parts.at(i + 1);
        // Stopping here, rather than skipping the pair, keeps each position in the result one
        // below its entry number, as FilterIndex in ShowOpen needs.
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
    // The old handler is handed out so that a caller can put it back later. A moved-from function
    // has an unspecified state, which the next assignment ends.
    OpenDialogHandler previous = std::move(g_openHandler);
    g_openHandler = std::move(handler);
    return previous;
}

FontDialogHandler SetFontDialogHandler(FontDialogHandler handler) {
    FontDialogHandler previous = std::move(g_fontHandler);
    g_fontHandler = std::move(handler);
    return previous;
}

ColorDialogHandler SetColorDialogHandler(ColorDialogHandler handler) {
    ColorDialogHandler previous = std::move(g_colorHandler);
    g_colorHandler = std::move(handler);
    return previous;
}

QStringList ScreenFontNames() {
    return g_screenFonts ? g_screenFonts() : QFontDatabase::families();
}

ScreenFontsHandler SetScreenFontsHandler(ScreenFontsHandler handler) {
    ScreenFontsHandler previous = std::move(g_screenFonts);
    g_screenFonts = std::move(handler);
    return previous;
}

void CommonDialog::cancelled() const {
    // Callers write return cancelled(), so without CancelError the method ends there, before any
    // result is copied.
    if (CancelError) throw RuntimeError(Err::CancelError, QStringLiteral("Cancel was selected."));
}

void CommonDialog::ShowFont() {
    const std::optional<FontChoice> choice = g_fontHandler ? g_fontHandler(*this) : RealFontBox(*this, m_owner);
    if (!choice) return cancelled();
    FontName = choice->name;
    FontSize = choice->size;
    FontBold = choice->bold;
    FontItalic = choice->italic;
    FontUnderline = choice->underline;
    FontStrikethru = choice->strikethru;
    // Color also serves ShowColor, so a choice made without Effects, where its colour has no
    // meaning, must not overwrite it.
    if (Flags & CommonDialogFlags::Effects) Color = choice->color;
}

void CommonDialog::ShowColor() {
    std::optional<QColor> chosen;
    if (g_colorHandler) {
        chosen = g_colorHandler(*this);
    } else {
        QColorDialog box(Color.isValid() ? Color : QColor(Qt::black), m_owner);
        box.setOption(QColorDialog::DontUseNativeDialog);
        if (!DialogTitle.isEmpty()) box.setWindowTitle(DialogTitle);
        if (box.exec() == QDialog::Accepted) chosen = box.selectedColor();
    }
    // An invalid colour, even from a handler, counts as Cancel, so Color is never set to an
    // invalid value here.
    if (!chosen || !chosen->isValid()) return cancelled();
    Color = *chosen;
}

void CommonDialog::ShowOpen() {
    // Cleared before the box runs, so after Cancel FileTitle() is empty although FileName keeps
    // its old text.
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
            // FilterIndex counts from 1: a 2 selects filters.at(1). The default 0 and numbers past
            // the end fall back to the first entry.
            const int index = FilterIndex >= 1 && FilterIndex <= filters.size() ? FilterIndex : 1;
            box.selectNameFilter(filters.at(index - 1));
        }
        const QString suffix = plainSuffix(DefaultExt);
        if (!suffix.isEmpty()) box.setDefaultSuffix(suffix);
        if (!InitDir.isEmpty()) box.setDirectory(InitDir);
        if (!FileName.isEmpty()) box.selectFile(FileName);
        if (box.exec() == QDialog::Accepted && !box.selectedFiles().isEmpty()) {
            chosen = box.selectedFiles().constFirst();
            // indexOf gives -1 when the selected filter is not in the list, for instance when
            // Filter was empty; FilterIndex then keeps its value. A handler gets the dialog as
            // const, so this update belongs to the real box alone.
            const int picked = static_cast<int>(filters.indexOf(box.selectedNameFilter()));
            if (picked >= 0) FilterIndex = picked + 1;
        }
    }
    if (!chosen) return cancelled();
    FileName = *chosen;
    m_fileTitle = QFileInfo(FileName).fileName();
}
