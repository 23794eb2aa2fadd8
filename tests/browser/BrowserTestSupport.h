#pragma once

// Checks shared by the browser tests.

#include "OldComboBox.h"
#include "mSiteHistory.h"

#include <QString>
#include <gtest/gtest.h>
#include <ostream>

// Texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace browsertest {

// The address box and the records agree entry by entry: item data i + 1,
// record i + 1 for entry i, one record more than entries.
inline void ExpectConsistent(mMail::SiteHistory& h) {
    OldComboBox* box = h.Box();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(h.Records().size(), box->ListCount() + 1);
    for (int i = 0; i < box->ListCount(); ++i) {
        EXPECT_EQ(box->ItemData(i), i + 1) << "entry " << i;
        EXPECT_EQ(h.Records()[i + 1].SiteAddress, box->List(i)) << "entry " << i;
    }
}

}  // namespace browsertest
