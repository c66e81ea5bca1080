/*
 * Converts pipe-separated dialog filters into Qt's filter string, packs a caption, a filter and a
 * default suffix into dialog options, and reads a text file into lines joined by line feeds.
 * FileDialogOptions runs its filter through QtFilter, so callers pass the pipe form.
 */
#include "workbench/uFileDialogs.h"

#include "storage/uFileIO.h"

#include <QRegularExpression>

QString QtFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Walks description and pattern pairs; a trailing description without patterns is dropped, so
    // "Text|*.txt;*.log|All" gives only "Text (*.txt *.log)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].endsWith(QLatin1Char(')'))) {
            filters << parts[i]; // the description already shows its patterns
            continue;
        }
        // Empty parts are skipped, so "*.a;;*.b" becomes "*.a *.b".
        const QString patterns =
            parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        filters << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

TFileDialogOptions FileDialogOptions(const QString& caption, const QString& filter,
                                     const QString& defaultExt) {
    TFileDialogOptions options;
    options.Caption = caption;
    options.Filter = QtFilter(filter);
    options.DefaultSuffix = defaultExt;
    return options;
}

QString ReadTextLines(const QString& path) {
    const QString text = QString::fromUtf8(ReadFileBytes(path.toStdString()));
    // "\r\n" is tried before "\r", so a Windows line end splits once rather than leaving an empty
    // line.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineEnd);
    // An empty file splits into one empty element, which is removed here, so the result is "".
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the line end of the last line starts no line of its own
    return lines.join(QLatin1Char('\n'));
}
