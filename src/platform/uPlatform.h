#pragma once

#include "platform/uScopedService.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

/// The answers of the question dialog.
enum TModalResult : int { mrNone = 0, mrYes = 6, mrNo = 7 };

/// The icon of a message box.
enum class TMessageIcon { Information, Warning };

/// What a file dialog shows: its caption, the folder it starts in, the file name
/// proposed, the filter ("HTML files (*.html *.htm);;All files (*)") and the
/// extension appended to a typed name that has none.
struct TFileDialogOptions {
    QString Caption;
    QString InitialDir;
    QString FileName;
    QString Filter;
    QString DefaultSuffix;
};

/// The one place that talks to the user outside the windows: messages, questions,
/// input boxes, file dialogs and opening addresses. Handlers never open these
/// themselves, so every command can run headless with a scripted platform.
class TPlatform {
public:
    virtual ~TPlatform() = default;

    /// A message box with an OK button.
    virtual void ShowMessage(const QString& text) = 0;
    /// A message box with a caption, an icon and an OK button.
    virtual void ShowMessageBox(const QString& text, const QString& caption, TMessageIcon icon) {
        Q_UNUSED(caption);
        Q_UNUSED(icon);
        ShowMessage(text);
    }
    /// The Yes/No question dialog: mrYes, mrNo, or another value when it was closed.
    virtual int AskQuestion(const QString& question) = 0;
    /// The question dialog for a choice that can wait: Esc, like the close box, answers
    /// neither Yes nor No, so that the caller can ask again later.
    virtual int AskQuestionOrLater(const QString& question) { return AskQuestion(question); }
    /// An input box; no value when it was cancelled.
    virtual std::optional<QString> InputQuery(const QString& caption, const QString& prompt,
                                              const QString& value) = 0;
    /// File dialogs; an empty result (or list) when cancelled.
    virtual QString OpenFileName(const TFileDialogOptions& options) = 0;
    virtual QStringList OpenFileNames(const TFileDialogOptions& options) = 0;
    virtual QString SaveFileName(const TFileDialogOptions& options) = 0;
    virtual QString SelectDirectory(const QString& caption, const QString& initialDir) = 0;
    /// Opens a file or address with the system's default program.
    virtual bool OpenUrl(const QUrl& url) = 0;
};

/// The platform in use: the Qt one unless a test installed another.
TPlatform& Platform();

/// Installs a platform for as long as it lives, then restores the previous one.
using TScopedPlatform = TScopedService<TPlatform>;
