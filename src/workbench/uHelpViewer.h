#pragma once

#include <QTextBrowser>

/// The welcome and help viewer (htmWelcome): shows an HTML file whose images are
/// always taken from the Help folder beside the program, and reports link clicks
/// through LinkClicked instead of following them.
class THelpViewer : public QTextBrowser {
    Q_OBJECT
public:
    THelpViewer(const QString& programDir, QWidget* parent);

    /// Shows the file in place of the page shown before. A missing or unreadable file
    /// gives its message and keeps the previous page.
    void ShowHelpPage(const QString& path);

    /// The image of a page: ProgramDir + "Help/" + the address as written in the page;
    /// a null image (no image shown) when it is missing or cannot be read.
    [[nodiscard]] QImage HTMLGetImageX(const QString& address) const;

    QVariant loadResource(int type, const QUrl& name) override;

signals:
    /// A click on a link; the target as written in the page.
    void LinkClicked(const QString& target);

private:
    QString FProgramDir;
};
