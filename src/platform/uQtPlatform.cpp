/*
 * Implements the platform with modal Qt dialogs parented to the active window. Every file dialog
 * goes through RunFileDialog. Prepare sets the caption, filter, default suffix, start folder and
 * proposed name, and the accept and file modes then make it an open, open-many or save dialog. A
 * cancelled dialog yields an empty list, and value(0) turns that into an empty name for the
 * single-file calls. Questions go to ShowAskDialog; the deferrable one also passes
 * TfrmAsk::mrClosed.
 */
#include "platform/uQtPlatform.h"

#include "platform/uAsk.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {

// Null when no window of the program is active, and the dialog then has no parent.
QWidget* DialogParent() {
    return QApplication::activeWindow();
}

// Joins the folder and the proposed name, so "/tmp" and "a.html" give "/tmp/a.html"; either one
// alone is returned as it is.
QString StartPath(const TFileDialogOptions& options) {
    if (options.FileName.isEmpty())
        return options.InitialDir;
    if (options.InitialDir.isEmpty())
        return options.FileName;
    return QDir(options.InitialDir).filePath(options.FileName);
}

void Prepare(QFileDialog& dialog, const TFileDialogOptions& options) {
    dialog.setWindowTitle(options.Caption);
    dialog.setNameFilter(options.Filter);
    dialog.setDefaultSuffix(options.DefaultSuffix);
    const QString start = StartPath(options);
    if (!options.InitialDir.isEmpty())
        dialog.setDirectory(options.InitialDir);
    // The name is selected with its folder joined on, so a relative name lands in InitialDir.
    if (!options.FileName.isEmpty())
        dialog.selectFile(start);
}

QStringList RunFileDialog(const TFileDialogOptions& options, QFileDialog::AcceptMode mode,
                          QFileDialog::FileMode fileMode) {
    QFileDialog dialog(DialogParent());
    Prepare(dialog, options);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(fileMode);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

} // namespace

void TQtPlatform::ShowMessage(const QString& text) {
    ShowMessageBox(text, QApplication::applicationDisplayName(), TMessageIcon::Information);
}

void TQtPlatform::ShowMessageBox(const QString& text, const QString& caption, TMessageIcon icon) {
    QMessageBox box(icon == TMessageIcon::Warning ? QMessageBox::Warning : QMessageBox::Information, caption,
                    QString(), QMessageBox::Ok, DialogParent());
    // Messages often quote markup (an img element, a file's text): shown as written, never rendered.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.exec();
}

int TQtPlatform::AskQuestion(const QString& question) {
    return ShowAskDialog(question);
}

int TQtPlatform::AskQuestionOrLater(const QString& question) {
    return ShowAskDialog(question, TfrmAsk::mrClosed);
}

std::optional<QString> TQtPlatform::InputQuery(const QString& caption, const QString& prompt,
                                               const QString& value) {
    bool ok = false;
    const QString text =
        QInputDialog::getText(DialogParent(), caption, prompt, QLineEdit::Normal, value, &ok);
    // ok is false only on cancel, which keeps a cancel apart from an accepted empty text.
    if (!ok)
        return std::nullopt;
    return text;
}

QString TQtPlatform::OpenFileName(const TFileDialogOptions& options) {
    return RunFileDialog(options, QFileDialog::AcceptOpen, QFileDialog::ExistingFile).value(0);
}

QStringList TQtPlatform::OpenFileNames(const TFileDialogOptions& options) {
    return RunFileDialog(options, QFileDialog::AcceptOpen, QFileDialog::ExistingFiles);
}

QString TQtPlatform::SaveFileName(const TFileDialogOptions& options) {
    return RunFileDialog(options, QFileDialog::AcceptSave, QFileDialog::AnyFile).value(0);
}

QString TQtPlatform::SelectDirectory(const QString& caption, const QString& initialDir) {
    return QFileDialog::getExistingDirectory(DialogParent(), caption, initialDir);
}

bool TQtPlatform::OpenUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}
