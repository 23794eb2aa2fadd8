/*
 * Searches the rows of a list view for a typed text and selects what it finds. The constructor
 * builds a modeless dialog: the text box, radio buttons that say where to look, and check boxes
 * for whole words, case and multiple selection. A click on Find Next runs btnFindNext_Click, which
 * tests rows through Matches, directly for a single hit or through Hits for all of them, then
 * selects the hits and emits Found. A search while oListViewControl is null does nothing.
 */
#include "fMessageFind.h"

#include "ControlProps.h"
#include "DialogLayout.h"
#include "ListView.h"
#include "Runtime.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

const QString kMessageNumberPrefix = QStringLiteral("MSG:");

// A cell matches when it holds the text, or with whole words when the cell,
// or one of its blank-separated words, equals it.
bool cellMatches(const QString& cell, const QString& text, bool wholeWord, Qt::CaseSensitivity cs) {
    // An empty text is contained in every cell, so here it matches any cell; with whole words it
    // matches only an empty one.
    if (!wholeWord) return cell.contains(text, cs);
    if (cell.compare(text, cs) == 0) return true;
    // Only blanks separate words, so punctuation stays: in "Re: invoice" the text "invoice"
    // matches and "Re" does not. A text holding a blank can match only the whole cell.
    for (const QString& word : cell.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (word.compare(text, cs) == 0) return true;
    return false;
}

}  // namespace

fMessageFind::fMessageFind(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fMessageFind"));
    setWindowTitle(QStringLiteral("Find Message"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(TwipsToPixels(6765), TwipsToPixels(2940));
    setModal(false);

    Label1 = new QLabel(QStringLiteral("Find What:"), this);
    Twips::Move(Label1, 195, 315, 855, 240);
    txtFind = Twips::NewTextBox(this, QString(), 1200, 240, 4155, 330);
    txtFind->setObjectName(QStringLiteral("txtFind"));

    frmFind = new QGroupBox(QStringLiteral(" Where"), this);
    frmFind->setObjectName(QStringLiteral("frmFind"));
    Twips::Move(frmFind, 120, 780, 2055, 1995);
    optWhere = new QButtonGroup(this);
    const struct {
        const char* caption;
        int top;
    } options[] = {{"All", 300}, {"First Column", 570}, {"Subject", 845}, {"Date", 1120}, {"Size", 1400}, {"Message Number", 1650}};
    for (int i = 0; i < 6; ++i) {
        auto* o = new QRadioButton(QLatin1String(options[i].caption), frmFind);
        o->setObjectName(QStringLiteral("optWhere%1").arg(i + 1));
        Twips::Move(o, 195, options[i].top, 1695, 255);
        // The ids run from 1 to 6 in the order of the captions. checkedId() hands them to Matches
        // as the place to search, so this order must agree with the Where constants.
        optWhere->addButton(o, i + 1);
    }
    WhereOption(WhereAll)->setChecked(true);

    chkWhole = new QCheckBox(QStringLiteral("Find &Whole Word"), this);
    chkWhole->setObjectName(QStringLiteral("chkWhole"));
    Twips::Move(chkWhole, 2640, 1050, 1815, 330);
    chkCase = new QCheckBox(QStringLiteral("Match &Case"), this);
    chkCase->setObjectName(QStringLiteral("chkCase"));
    Twips::Move(chkCase, 2640, 1330, 1815, 330);
    chkMultiSelect = new QCheckBox(QStringLiteral("Multi Select"), this);
    chkMultiSelect->setObjectName(QStringLiteral("chkMultiSelect"));
    Twips::Move(chkMultiSelect, 2640, 1640, 1815, 330);

    btnFindNext = Twips::NewButton(this, QStringLiteral("Find Next"), 5595, 240, 975, 350);
    btnFindNext->setObjectName(QStringLiteral("btnFindNext"));
    btnExit = Twips::NewButton(this, QStringLiteral("&Exit"), 5595, 680, 975, 350);
    btnExit->setObjectName(QStringLiteral("btnExit"));

    setTabOrder(WhereOption(1), WhereOption(3));
    setTabOrder(WhereOption(3), WhereOption(2));
    setTabOrder(WhereOption(2), WhereOption(6));
    setTabOrder(WhereOption(6), txtFind);
    setTabOrder(txtFind, btnFindNext);
    setTabOrder(btnFindNext, btnExit);
    setTabOrder(btnExit, chkWhole);
    setTabOrder(chkWhole, chkCase);
    setTabOrder(chkCase, chkMultiSelect);
    setTabOrder(chkMultiSelect, WhereOption(4));
    setTabOrder(WhereOption(4), WhereOption(5));

    connect(btnFindNext, &QPushButton::clicked, this, &fMessageFind::btnFindNext_Click);
    // Escape closes the window through QDialog's reject, as Exit does.
    connect(btnExit, &QPushButton::clicked, this, &QDialog::close);
    DialogLayout::WidenToFitCaptions(this);
}

QRadioButton* fMessageFind::WhereOption(int index) const { return qobject_cast<QRadioButton*>(optWhere->button(index)); }

// The caller makes sure the list exists: WhereAll asks it for its column count without a test.
bool fMessageFind::Matches(const ListItem& row, const QString& text, int where) const {
    const Qt::CaseSensitivity cs = chkCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const bool whole = chkWhole->isChecked();
    switch (where) {
        case WhereAll: {
            if (cellMatches(row.Text(), text, whole, cs)) return true;
            // Text() is the first column, so subitems start at 1: a list of five columns has
            // subitems 1 to 4.
            const int subItems = oListViewControl->ColumnCount() - 1;
            for (int i = 1; i <= subItems; ++i)
                if (cellMatches(row.SubItem(i), text, whole, cs)) return true;
            return false;
        }
        case WhereFirstColumn: return cellMatches(row.Text(), text, whole, cs);
        case WhereSubject: return cellMatches(row.SubItem(2), text, whole, cs);
        case WhereDate: return cellMatches(row.SubItem(3), text, whole, cs);
        case WhereSize: return cellMatches(row.SubItem(4), text, whole, cs);
        // The two check boxes have no effect here. Whole pieces are compared, so MSG:1 does not
        // find a row tagged MSG:12.
        case WhereMessageNumber: {
            // The tag reads "TRUE;MSG:12;ITEM:3;": the number is one whole piece.
            for (const QString& piece : row.Tag().split(QLatin1Char(';')))
                if (piece.compare(text, Qt::CaseInsensitive) == 0) return true;
            return false;
        }
        default: return false;
    }
}

// Row numbers start at 1 and come back in list order. The message number prefix is not added here,
// so the box must already hold it.
QList<int> fMessageFind::Hits() const {
    QList<int> hits;
    ListView* list = oListViewControl.data();
    if (!list) return hits;
    // A copy: the box keeps what the user typed.
    const QString text = txtFind->text();
    const int where = optWhere->checkedId();
    const int count = list->Count();
    for (int i = 1; i <= count; ++i)
        if (Matches(list->Item(i), text, where)) hits << i;
    return hits;
}

void fMessageFind::btnFindNext_Click() {
    ListView* list = oListViewControl.data();
    if (!list) return;
    // Must come before the text is read, since the tag's piece carries the prefix: 12 becomes
    // MSG:12 and stays so in the box, while msg:12 is left alone.
    if (optWhere->checkedId() == WhereMessageNumber && !txtFind->text().startsWith(kMessageNumberPrefix, Qt::CaseInsensitive))
        txtFind->setText(kMessageNumberPrefix + txtFind->text());

    const bool multiple = chkMultiSelect->isChecked();
    QList<int> hits;
    if (multiple) {
        hits = Hits();
    } else {
        // Only the first hit is wanted: stop there.
        const QString text = txtFind->text();
        const int where = optWhere->checkedId();
        const int count = list->Count();
        for (int i = 1; i <= count; ++i)
            if (Matches(list->Item(i), text, where)) {
                hits << i;
                break;
            }
    }
    // Without a hit the earlier selection stays and Found is not emitted.
    if (hits.isEmpty()) return;

    QTreeWidget* view = list->Widget();
    view->clearSelection();
    // The first hit is the current row; with Multi Select the others join it.
    ListItem first = list->Item(hits.first());
    list->SetSelectedItem(first);
    for (int i : hits.mid(1)) list->Item(i).SetSelected(true);
    first.EnsureVisible();
    if (!multiple) view->setFocus();
    // Emitted last, once the hits are selected and the first is in view. It carries only the first
    // hit, even with Multi Select.
    Q_EMIT Found(first);
}
