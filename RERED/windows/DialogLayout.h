#pragma once

// Dialogs are placed in twips as they were designed for a narrower system
// font. Where a caption does not fit its control at the font in use, the
// whole dialog is widened in proportion (every placed control moves and
// grows by the same factor), so nothing is cut and nothing overlaps.

class QWidget;

namespace DialogLayout {

// The factor by which the captions need the dialog to be wider (1 when all fit).
double WideningNeeded(const QWidget* dialog);

// Widens the dialog and its placed controls (its own children and those of
// its frames) by WideningNeeded; the height stays. Call once, after placing.
void WidenToFitCaptions(QWidget* dialog);

}  // namespace DialogLayout
