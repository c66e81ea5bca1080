#include "storage/uDateTexts.h"

#include <QLocale>

namespace {

// The locale's long time format less its time-zone fields ('t' runs outside quotes)
// and the blanks beside them; a locale whose long form lacks seconds gets them.
QString LongTimeFormat() {
    const QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't') {
            while (!result.isEmpty() && result.back().isSpace())
                result.chop(1);
            while (i + 1 < format.size() && (format[i + 1] == u't' || format[i + 1].isSpace()))
                ++i;
            continue;
        }
        result += c;
    }
    result = result.trimmed();
    if (!result.contains(u's'))
        result.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
    return result;
}

} // namespace

std::string ShortDateText(const QDate& date) {
    return QLocale::system().toString(date, QLocale::ShortFormat).toStdString();
}

std::string LongTimeText(const QTime& time) {
    static const QString format = LongTimeFormat();
    return QLocale::system().toString(time, format).toStdString();
}

std::string DateTimeText(const QDateTime& moment) {
    return ShortDateText(moment.date()) + ' ' + LongTimeText(moment.time());
}
