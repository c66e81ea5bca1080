/*
 * Records each call in Shown with its kind and text, and answers from the queues filled
 * beforehand, popping one entry per call. TextsOf filters Shown by kind for the Messages,
 * Questions and OpenedUrls views. The three file dialogs and SelectDirectory all go through
 * NextFileNames, which also records the options; the single-name calls take the first name of the
 * entry popped.
 */
#include "platform/uScriptedPlatform.h"

using TKind = TScriptedPlatform::TShown::TKind;

QStringList TScriptedPlatform::TextsOf(TKind kind) const {
    QStringList texts;
    for (const TShown& shown : Shown)
        if (shown.Kind == kind)
            texts << shown.Text;
    return texts;
}

QStringList TScriptedPlatform::Messages() const {
    return TextsOf(TKind::Message);
}

QStringList TScriptedPlatform::Questions() const {
    return TextsOf(TKind::Question);
}

QStringList TScriptedPlatform::OpenedUrls() const {
    return TextsOf(TKind::Url);
}

// MessageBoxes gets only calls made with a caption and an icon; a plain message is recorded in
// Shown alone.
void TScriptedPlatform::ShowMessage(const QString& text) {
    Shown.push_back({TKind::Message, text});
}

void TScriptedPlatform::ShowMessageBox(const QString& text, const QString& caption, TMessageIcon icon) {
    Shown.push_back({TKind::Message, text});
    MessageBoxes.push_back({text, caption, icon});
}

int TScriptedPlatform::AskQuestion(const QString& question) {
    Shown.push_back({TKind::Question, question});
    // An exhausted queue answers mrNo, not a closed dialog.
    if (Answers.empty())
        return mrNo;
    const int answer = Answers.front();
    Answers.pop_front();
    return answer;
}

std::optional<QString> TScriptedPlatform::InputQuery(const QString& caption, const QString& prompt,
                                                     const QString& value) {
    Q_UNUSED(caption);
    Q_UNUSED(value);
    Shown.push_back({TKind::Input, prompt});
    if (Inputs.empty())
        return std::nullopt;
    // A nullopt entry scripts a cancel and is consumed like an answer, so the next call gets the
    // next entry.
    const bool answered = Inputs.front().has_value();
    const QString input = Inputs.front().value_or(QString());
    Inputs.pop_front();
    if (!answered)
        return std::nullopt;
    return input;
}

QStringList TScriptedPlatform::NextFileNames(TKind kind, const TFileDialogOptions& options) {
    Shown.push_back({kind, options.Caption});
    FileDialogs.push_back(options);
    // An empty queue gives an empty list, which value(0) turns into an empty name, like a cancel.
    if (FileNames.empty())
        return {};
    QStringList names = FileNames.front();
    FileNames.pop_front();
    return names;
}

QString TScriptedPlatform::OpenFileName(const TFileDialogOptions& options) {
    return NextFileNames(TKind::OpenFile, options).value(0);
}

QStringList TScriptedPlatform::OpenFileNames(const TFileDialogOptions& options) {
    return NextFileNames(TKind::OpenFiles, options);
}

QString TScriptedPlatform::SaveFileName(const TFileDialogOptions& options) {
    return NextFileNames(TKind::SaveFile, options).value(0);
}

QString TScriptedPlatform::SelectDirectory(const QString& caption, const QString& initialDir) {
    TFileDialogOptions options;
    options.Caption = caption;
    options.InitialDir = initialDir;
    return NextFileNames(TKind::Directory, options).value(0);
}

bool TScriptedPlatform::OpenUrl(const QUrl& url) {
    Shown.push_back({TKind::Url, url.toString()});
    return OpenUrlResult;
}
