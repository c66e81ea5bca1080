#pragma once

#include <QDateTime>
#include <string>

/// The system's short date, e.g. "24/05/2025" (QLocale::system() short format).
std::string ShortDateText(const QDate& date = QDate::currentDate());
/// The system's long time: hours, minutes and seconds in the locale's order, no time zone.
std::string LongTimeText(const QTime& time = QTime::currentTime());
/// The short date, a blank and the long time.
std::string DateTimeText(const QDateTime& moment = QDateTime::currentDateTime());
