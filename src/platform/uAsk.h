#pragma once

#include <QDialog>

class QPushButton;
class QTextEdit;

/// The modal Yes/No question with a free text, tall enough to show all of it.
class TfrmAsk : public QDialog {
    Q_OBJECT
public:
    /// The result when the dialog is closed by its title-bar button: neither Yes nor No.
    static constexpr int mrClosed = 2;

    explicit TfrmAsk(QWidget* parent = nullptr);

    QTextEdit* Memo1;
    QPushButton* BitBtn1; // Yes
    QPushButton* BitBtn2; // No

    /// The result of Esc: No unless the question may wait (then mrClosed, as the close box).
    int EscapeResult = 7;

    /// Keeps the width and makes the dialog tall enough for the whole question shown in
    /// Memo1 (457 x 122 at least), up to most of the screen's height.
    void FitQuestion();

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

/// Shows the question dialog centred on the active window and returns its modal
/// result: 6 for Yes, 7 for No, anything else for the close box; Esc gives escapeResult.
int ShowAskDialog(const QString& question, int escapeResult = 7);

/// Asks through the platform layer; every confirmation of the program goes through here.
int AskQuestion(const QString& question);
/// Asks a question that may wait through the platform layer: Esc answers neither Yes nor No.
int AskQuestionOrLater(const QString& question);
