#pragma once

#include <QDialog>
#include <string>

class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;

/// The new-project wizard: a file name, the descriptive fields and a first list of
/// files on four pages. Finish writes them into the named file (keeping its other
/// entries when it exists) and closes with OK; a file that cannot be written leaves
/// the wizard open on its last page with the error shown and nothing entered lost.
class TfrmWizNewProject : public QDialog {
    Q_OBJECT
public:
    explicit TfrmWizNewProject(QWidget* parent = nullptr);

    void btnBackClick();
    void BitBtn3Click();
    void ToolButton1Click();
    void ToolButton3Click();
    void btnFinishClick();
    /// The project file chosen, as a full path: a name without a folder lies in the folder
    /// shown under the field (the user's documents folder, or the one last chosen with the
    /// button); "" while the field is empty.
    [[nodiscard]] std::string FileName() const;

    QLabel* imgWizImage;
    QStackedWidget* nbWizard;
    QPushButton* BitBtn1; // Cancel
    QProgressBar* pbar;
    QPushButton* btnBack;
    QPushButton* BitBtn3; // Next
    QLineEdit* feFilename;
    QToolButton* feFilenameButton;
    QLabel* lblFolder; // the folder the project file goes into
    QLineEdit* txtProject_Name;
    QLineEdit* txtProject_Author;
    QDateEdit* deCreationDate;
    QLineEdit* txtProject_Email;
    QLineEdit* txtProject_TagLine;
    QPlainTextEdit* memProject_Desc;
    QToolButton* ToolButton1;
    QToolButton* ToolButton3;
    QListWidget* lbProject_Files;
    QPushButton* btnFinish;

private:
    QWidget* CreateIntroPage();
    QWidget* CreateDetailsPage();
    QWidget* CreateFilesPage();
    QWidget* CreateFinishPage();
    void ShowStep(int index);
    void BrowseFileName();
    void ShowFolder();
    void WriteProject();

    QString FFolder; // where a name without a folder goes
};

/// The wizard's picture: drawn here, so it needs no file.
QPixmap WizardPicture(const QSize& size);
