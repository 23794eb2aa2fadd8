// The Open box control: Cancel, and its filter entries.

#include "CommonDialog.h"
#include "RuntimeError.h"

#include <QScopeGuard>
#include <gtest/gtest.h>
#include <optional>

TEST(CommonDialog, CancelRaisesOnlyWhenAskedTo) {
    // The box is answered with Cancel.
    SetOpenDialogHandler([](const CommonDialog&) { return std::optional<QString>(); });
    const auto restore = qScopeGuard([] { SetOpenDialogHandler({}); });
    CommonDialog dialog;
    dialog.FileName = QStringLiteral("before.txt");
    EXPECT_NO_THROW(dialog.ShowOpen());
    EXPECT_EQ(dialog.FileName, QStringLiteral("before.txt"));
    EXPECT_EQ(dialog.FileTitle(), QString());
    dialog.CancelError = true;
    try {
        dialog.ShowOpen();
        ADD_FAILURE() << "Cancel raised nothing";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.Number(), 32755);
        EXPECT_EQ(e.Description(), QStringLiteral("Cancel was selected."));
    }
}

TEST(CommonDialog, FilterEntriesBecomeNameFilters) {
    const struct { const char* filter; QStringList expected; } cases[] = {
        {"Text|*.txt|All Files (*.*)|*.*", {QStringLiteral("Text (*.txt)"), QStringLiteral("All Files (*)")}},
        {"Pictures|*.bmp;*.gif", {QStringLiteral("Pictures (*.bmp *.gif)")}},
        {"*.txt|*.txt|All Files (*.*)|*.*", {QStringLiteral("*.txt (*.txt)"), QStringLiteral("All Files (*)")}},
        {"*.txt|*.txt||All Files (*.*)|*.*", {QStringLiteral("*.txt (*.txt)")}},  // an empty entry ends the list
        {"Text", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(NameFiltersFromFilter(QString::fromUtf8(c.filter)), c.expected) << c.filter;
}
