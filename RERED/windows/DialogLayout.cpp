/*
 * Stretches a dialog sideways when its captions need more room than their controls have. The
 * control that is shortest of room sets one factor, and every placed control and the dialog itself
 * are scaled by it, so columns stay aligned; heights and vertical positions do not change.
 */
#include "DialogLayout.h"

#include "LineControl.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace DialogLayout {

namespace {

// The most the dialogs are widened: beyond that the font is the problem.
constexpr double kMostWidening = 1.8;

// The controls placed on the dialog: its children and its frames' children.
QList<QWidget*> placedControls(const QWidget* dialog) {
    QList<QWidget*> placed;
    for (QWidget* child : dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // A child that is a window of its own is not placed in the dialog's coordinates.
        if (child->isWindow()) continue;
        placed << child;
        if (qobject_cast<QGroupBox*>(child))
            for (QWidget* inner : child->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) placed << inner;
    }
    return placed;
}

QString shownText(QString text) {
    // Doubled ampersands are set aside first, or the removal of the mnemonic marks would take them
    // too: "Save && &Close" becomes "Save & Close".
    text.replace(QLatin1String("&&"), QLatin1String("\x01")).remove(QLatin1Char('&'));
    return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// The width a control's caption needs, 0 for a control without one.
int captionWidth(const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().isEmpty() || label->wordWrap()) return 0;
        return label->fontMetrics().horizontalAdvance(label->text()) + 2 * label->margin() + 2;
    }
    // Tested before the general button case, which would match these too but would leave out the
    // indicator that sizeHint counts.
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
        return static_cast<const QAbstractButton*>(w)->text().isEmpty() ? 0 : w->sizeHint().width();
    if (const auto* frame = qobject_cast<const QGroupBox*>(w))
        return frame->fontMetrics().horizontalAdvance(frame->title()) + 16;
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
        if (button->text().isEmpty()) return 0;
        return button->fontMetrics().horizontalAdvance(shownText(button->text())) + 8;
    }
    return 0;
}

}  // namespace

double WideningNeeded(const QWidget* dialog) {
    double factor = 1.0;
    for (const QWidget* w : placedControls(dialog)) {
        const int needed = captionWidth(w);
        // A caption needing 90 in a control 60 wide gives 1.5; one needing 120 gives 2.0, which
        // the cap cuts to 1.8.
        if (needed > 0 && w->width() > 0) factor = std::max(factor, static_cast<double>(needed) / w->width());
    }
    return std::min(factor, kMostWidening);
}

void WidenToFitCaptions(QWidget* dialog) {
    const double factor = WideningNeeded(dialog);
    if (factor <= 1.0) return;
    for (QWidget* w : placedControls(dialog)) {
        // A line is placed by its ends, in twips.
        if (auto* line = qobject_cast<LineControl*>(w)) {
            line->SetLine(static_cast<int>(std::lround(line->X1() * factor)), line->Y1(),
                          static_cast<int>(std::lround(line->X2() * factor)), line->Y2());
            continue;
        }
        const QRect g = w->geometry();
        // Both edges are rounded, not the width, so controls that touch still touch. At factor
        // 1.5, x 11 and width 21 give edges 17 and 48; a rounded width of 32 would end at 49, over
        // a neighbour that starts at 48.
        const int left = static_cast<int>(std::lround(g.x() * factor));
        const int right = static_cast<int>(std::lround((g.x() + g.width()) * factor));
        w->setGeometry(left, g.y(), right - left, g.height());
    }
    const int width = static_cast<int>(std::lround(dialog->width() * factor));
    // Equal limits mean a fixed width, which resize could not exceed, so the limits themselves are
    // moved.
    if (dialog->minimumWidth() == dialog->maximumWidth())
        dialog->setFixedWidth(width);
    else
        dialog->resize(width, dialog->height());
}

}  // namespace DialogLayout
