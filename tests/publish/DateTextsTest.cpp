/*
 * Checks the locale-based time texts: the long time keeps zero-padded minutes and seconds and no
 * zone abbreviation, and the date-and-time text is the system short date, a space, then the long
 * time.
 */
#include "storage/uDateTexts.h"

#include <QLocale>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// The log's long time: hours, minutes and seconds of the system's locale, no time zone.
TEST(DateTextsTest, LongTimeHasSecondsAndNoTimeZone) {
    const QTime time(13, 5, 9);
    const std::string text = LongTimeText(time);
    EXPECT_NE(text.find("05"), std::string::npos) << text;
    EXPECT_NE(text.find("09"), std::string::npos) << text;
    const QString zone = QTimeZone::systemTimeZone().abbreviation(QDateTime(QDate(2025, 1, 15), time));
    // Some zones have no abbreviation; then there is nothing to look for.
    if (!zone.isEmpty()) {
        EXPECT_EQ(text.find(zone.toStdString()), std::string::npos) << text;
    }
}

TEST(DateTextsTest, DateAndTimeIsShortDateBlankLongTime) {
    const QDateTime moment(QDate(2025, 1, 15), QTime(8, 30, 0));
    EXPECT_EQ(ShortDateText(moment.date()),
              QLocale::system().toString(moment.date(), QLocale::ShortFormat).toStdString());
    EXPECT_EQ(DateTimeText(moment), ShortDateText(moment.date()) + " " + LongTimeText(moment.time()));
}

} // namespace
