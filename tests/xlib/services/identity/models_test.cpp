// The model table: its entries, the three steps of Lookup, and its life in the process.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/text/ascii_text.h"
#include "xlib/services/identity/apple_models.h"

namespace {

using kq::services::tAppleModel;

TEST(ModelTable, HoldsTwelveEntriesInOrder) {
    const tAppleModel table;
    const auto& entries = table.Entries();
    ASSERT_EQ(entries.size(), 12u);
    for (std::size_t i = 1; i < entries.size(); ++i) {
        EXPECT_LT(kq::text::lowerAscii(entries[i - 1].first),
                  kq::text::lowerAscii(entries[i].first));
    }
    for (const auto& [identifier, name] : entries) EXPECT_EQ(table.Lookup(identifier), name);
}

TEST(ModelTable, LookupTriesTheWholeIdentifierThenItsFamilyThenItsModelWord) {
    struct Case {
        const char* identifier;
        const char* name;
    };
    const std::vector<Case> cases = {
        {"MacBookPro17,1", "MacBook Pro (13-inch, M1, 2020)"},         // whole
        {"macbookpro17,1", "MacBook Pro (13-inch, M1, 2020)"},         // letter case ignored
        {"MacBookPro18,3", "MacBook Pro (14-inch or 16-inch, 2021)"},  // before the ","
        {"Mac13,2", "Mac Studio (2022)"},                              // before the ","
        {"MacBookPro16,1", "MacBook Pro"},                             // before the first digit
        {"iMac20,1", "iMac"},                                          // before the first digit
        {"MacBookAir", "MacBook Air"},                                 // no digit: whole
        {"Mac14,2", "Mac14,2 (unknown)"},                              // "Mac" is no entry
        {"iPhone14,2", "iPhone14,2 (unknown)"},
        {"9,1", "9,1 (unknown)"},  // nothing before a digit
        {"", " (unknown)"},
    };
    const tAppleModel table;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        EXPECT_EQ(table.Lookup(c.identifier), c.name);
    }
}

TEST(ModelTable, TheProcessTableLivesFromStartToStop) {
    EXPECT_THROW(adl(), std::logic_error);
    kq::services::startModelTable();
    const tAppleModel& table = adl();
    kq::services::startModelTable();  // again: the same table
    EXPECT_EQ(&adl(), &table);
    EXPECT_EQ(adl().Lookup("Macmini9,1"), "Mac mini (M1, 2020)");
    kq::services::stopModelTable();
    EXPECT_THROW(adl(), std::logic_error);
}

}  // namespace
