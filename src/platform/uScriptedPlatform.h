#pragma once

#include "platform/uPlatform.h"

#include <deque>
#include <vector>

/// A platform for tests: answers from queues filled beforehand and records every
/// text shown. An empty queue answers like a user who cancels (No for questions).
class TScriptedPlatform final : public TPlatform {
public:
    /// One thing shown to the user, in order.
    struct TShown {
        enum class TKind { Message, Question, Input, OpenFile, OpenFiles, SaveFile, Directory, Url };
        TKind Kind;
        QString Text; // the message, question or prompt; a dialog's caption; the address
    };

    std::deque<int> Answers;                   // AskQuestion
    std::deque<std::optional<QString>> Inputs; // InputQuery
    std::deque<QStringList> FileNames;         // the three file dialogs and SelectDirectory
    bool OpenUrlResult = true;

    /// A message box shown with its caption and icon; its text is in Shown as well.
    struct TMessageBox {
        QString Text;
        QString Caption;
        TMessageIcon Icon;
    };

    std::vector<TShown> Shown;
    std::vector<TMessageBox> MessageBoxes;
    std::vector<TFileDialogOptions> FileDialogs; // the options of each file dialog shown

    /// The texts of every message box shown, in order.
    [[nodiscard]] QStringList Messages() const;
    /// The texts of every question asked, in order.
    [[nodiscard]] QStringList Questions() const;
    /// The addresses opened, in order.
    [[nodiscard]] QStringList OpenedUrls() const;

    void ShowMessage(const QString& text) override;
    void ShowMessageBox(const QString& text, const QString& caption, TMessageIcon icon) override;
    int AskQuestion(const QString& question) override;
    std::optional<QString> InputQuery(const QString& caption, const QString& prompt,
                                      const QString& value) override;
    QString OpenFileName(const TFileDialogOptions& options) override;
    QStringList OpenFileNames(const TFileDialogOptions& options) override;
    QString SaveFileName(const TFileDialogOptions& options) override;
    QString SelectDirectory(const QString& caption, const QString& initialDir) override;
    bool OpenUrl(const QUrl& url) override;

private:
    QStringList TextsOf(TShown::TKind kind) const;
    QStringList NextFileNames(TShown::TKind kind, const TFileDialogOptions& options);
};
