#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

/// A modeless Find or Replace dialog. Searching is always forward, ignores letter
/// case and matches inside words, so those options are shown fixed and disabled.
/// It only collects the texts and tells which button was pressed.
class TFindDialog : public QDialog {
    Q_OBJECT
public:
    enum class TMode { Find, Replace };

    TFindDialog(TMode mode, QWidget* parent);

    [[nodiscard]] TMode Mode() const { return FMode; }
    [[nodiscard]] QString FindText() const;
    void SetFindText(const QString& text);
    /// The replace text; empty in a Find dialog.
    [[nodiscard]] QString ReplaceText() const;
    void SetReplaceText(const QString& text);
    /// Set by Replace All, cleared by Find Next and Replace.
    [[nodiscard]] bool ReplaceAll() const { return FReplaceAll; }

    [[nodiscard]] QPushButton* FindNextButton() const { return btnFindNext; }
    /// The Replace and Replace All buttons; null in a Find dialog.
    [[nodiscard]] QPushButton* ReplaceButton() const { return btnReplace; }
    [[nodiscard]] QPushButton* ReplaceAllButton() const { return btnReplaceAll; }
    [[nodiscard]] QPushButton* CloseButton() const { return btnClose; }

signals:
    /// Find Next was pressed.
    void Find();
    /// Replace or Replace All was pressed; ReplaceAll() tells which.
    void Replace();

private:
    void btnFindNextClick();
    void btnReplaceClick();
    void btnReplaceAllClick();

    TMode FMode;
    bool FReplaceAll = false;
    QLineEdit* edtFind = nullptr;
    QLineEdit* edtReplace = nullptr;
    QPushButton* btnFindNext = nullptr;
    QPushButton* btnReplace = nullptr;
    QPushButton* btnReplaceAll = nullptr;
    QPushButton* btnClose = nullptr;
};
