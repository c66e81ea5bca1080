#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class TTagEditor;
class TProjectSession;
struct TProjectSettings;
struct TSecretResult;

/// How the properties dialog is opened: from the main window, or from an HTML editor
/// (its document's folder proposes the Source Root, and the BrioTags page comes first).
struct TPropertiesOpening {
    std::string DocumentFile; // the editor's document; "" from the main window
    int StartPage = 0;
};

/// The project's settings besides its file list: descriptive fields, options, project
/// tags, publishing roots and options with the statistics, and the FTP settings. The
/// fields are read from the session's settings when it opens and changed through the session
/// by OK; the tag buttons change the project's tags through the session at once. The FTP
/// password goes to the desktop's secret store, keyed by the account, and only where none answers
/// into the project file, scrambled. The store is asked without waiting: while it reads, the
/// password box is disabled and says so, and an OK meanwhile goes on when the answer has come; an
/// OK that sends a password to the store closes the dialog when the store has answered and the
/// project file is written.
class TfrmDLGProperties : public QDialog {
    Q_OBJECT
public:
    TfrmDLGProperties(TProjectSession& session, const TPropertiesOpening& opening = {},
                      QWidget* parent = nullptr);

    /// Shows the page of the tree's current entry; bound to every change of that entry.
    void tvMenuClick();
    /// OK: saves the selected tag, then writes the fields; the dialog closes only when
    /// the project file was written.
    void accept() override;
    void done(int result) override;
    /// True while the store is asked for the password or takes it.
    [[nodiscard]] bool WaitsForSecretStore() const { return FReadingPassword || FStoring; }
    /// The "Log Publishing" option as checked.
    [[nodiscard]] bool LogPublishing() const;

    /// The secret-store key of an FTP account.
    [[nodiscard]] static QString PasswordKey(const QString& host, int port, const QString& userName);

    // The five pages and their fields.
    QTreeWidget* tvMenu;
    QStackedWidget* nbProp;
    QDialogButtonBox* ButtonPanel1;
    QLineEdit* txtProj_Name;
    QLineEdit* txtProj_Author;
    QLineEdit* deProj_CreatedDate;
    QLineEdit* txtProj_Email;
    QLineEdit* txtProj_TagLine;
    QPlainTextEdit* memProj_Description;
    QListWidget* chkLBOptions;
    QLabel* lblTagWarning;
    TTagEditor* BrioTags;
    QLineEdit* deProj_SourceRoot;
    QLineEdit* deProj_DestRoot;
    QListWidget* chkLBProj_PubOptions;
    QLineEdit* txtPub_PublishedCount;
    QLineEdit* txtPub_LastPublishedDate;
    QLineEdit* txtPub_LastPublishedTime;
    QLineEdit* txtPub_LastPublishedBy;
    QLineEdit* txtPub_LastFileCount;
    QLineEdit* txtFTP_Host;
    QSpinBox* seFTP_Port;
    QLineEdit* txtFTP_Directory;
    QLineEdit* txtFTP_Username;
    QLineEdit* txtFTP_Password;
    QLabel* lblSecretStore; // shown when no secret store answers

private:
    void CreateControls();
    QWidget* CreateSitePage();
    QWidget* CreateOptionsPage();
    QWidget* CreateTagsPage();
    QWidget* CreatePublishingPage();
    QWidget* CreateFtpPage();
    void ShowPage(int index);
    void ReadProject(const std::string& sourceRootDefault);
    void ReadPassword(const std::string& scrambled);
    /// What OK does with the typed password.
    struct TPasswordPlan {
        QString Key;           // the secret-store key of the account the fields name
        std::string FileValue; // for the project file: "" once the secret store holds it
        QString Refusal;       // why the store did not take it; "" when it did or was not asked
    };
    void PasswordRead(const std::string& stored, const TSecretResult& answer);
    /// Puts the typed password into the secret store unless it holds it already, then runs
    /// then (at once, or when the store has answered).
    void StorePassword(std::function<void(const TPasswordPlan&)> then);
    void SetStoring(bool storing);
    /// After the project file was written: the store forgets the password of an account the
    /// project no longer names (or of a cleared password), and a password that went into the
    /// file instead of the store is said.
    void PasswordWritten(const TPasswordPlan& plan);
    /// False, with a message and the Publishing page shown, when a root would be cut.
    bool RootsFit();
    void WriteProject(const std::string& password);

    TProjectSession& FSession;
    std::string FProjectFile;
    std::string FFilePassword;          // the password the project file held when read
    QString FStoreKey;                  // the account whose password was read from the store
    std::optional<QString> FStoreValue; // what the store held for it
    bool FReadingPassword = false;
    bool FAcceptWhenRead = false; // OK came while the store was read
    bool FStoring = false;        // OK waits for the store to take the password
    int FCloses = 0;              // an answer for a dialog closed since is dropped
};

/// The properties command: "No project filename exists!..." without a project; otherwise
/// the dialog. Returns the "Log Publishing" state after OK, nothing after Cancel.
std::optional<bool> ExecuteProjectProperties(TProjectSession& session, const TPropertiesOpening& opening,
                                             QWidget* parent);

/// settings with the tags of names, in that order, each with the text settings hold for it.
[[nodiscard]] TProjectSettings WithTags(const TProjectSettings& settings,
                                        const std::vector<std::string>& names);
