#pragma once

#include "platform/uPlatform.h"

/// The platform of the program: Qt's message boxes, input and file dialogs, the
/// question dialog TfrmAsk, and QDesktopServices for addresses.
class TQtPlatform final : public TPlatform {
public:
    void ShowMessage(const QString& text) override;
    void ShowMessageBox(const QString& text, const QString& caption, TMessageIcon icon) override;
    int AskQuestion(const QString& question) override;
    int AskQuestionOrLater(const QString& question) override;
    std::optional<QString> InputQuery(const QString& caption, const QString& prompt,
                                      const QString& value) override;
    QString OpenFileName(const TFileDialogOptions& options) override;
    QStringList OpenFileNames(const TFileDialogOptions& options) override;
    QString SaveFileName(const TFileDialogOptions& options) override;
    QString SelectDirectory(const QString& caption, const QString& initialDir) override;
    bool OpenUrl(const QUrl& url) override;
};
