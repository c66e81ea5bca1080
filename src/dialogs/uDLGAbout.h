#pragma once

#include <QDialog>
#include <QIcon>
#include <QList>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;
class QVBoxLayout;

/// The program's icon: the theme's, or the one built into the program.
[[nodiscard]] QIcon QuorvelIcon();

/// The About dialog: what the program is, the version read from an executable's version
/// block, a few facts about the machine, acknowledgements and links.
class TfrmDLGAbout : public QDialog {
    Q_OBJECT
public:
    /// The page index each node of tvAbout carries, as item data under this role.
    static constexpr int PageRole = Qt::UserRole;

    /// executable: the file whose version is shown; "" for the running program's own.
    explicit TfrmDLGAbout(QWidget* owner, const QString& executable = {});
    ~TfrmDLGAbout() override;

    void tvAboutClick();
    /// Shared by every link label: opens the address in the label's hint; the dialog stays.
    void lblHLGoogleClick(QLabel* label);
    void lblHLGoogleMouseEnter(QLabel* label);
    void lblHLGoogleMouseLeave(QLabel* label);

    // Controls (named as the handlers refer to them).
    QLabel* imgIcon = nullptr;
    QLabel* stTitle = nullptr;
    QTreeWidget* tvAbout = nullptr;
    QStackedWidget* nbAbout = nullptr;
    QWidget* pgAbout = nullptr;
    QWidget* pgAppDetails = nullptr;
    QWidget* pgThanks = nullptr;
    QWidget* pgLinks = nullptr;
    QPlainTextEdit* memAbout = nullptr;
    QLabel* lblNotice = nullptr;
    QTableWidget* vlApp = nullptr;
    QLineEdit* txtCurrentVersion = nullptr;
    QDialogButtonBox* ButtonPanel1 = nullptr;
    QList<QIcon> ilAbout_32px;
    QList<QLabel*> LinkLabels; // on pgThanks, then on pgLinks

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    QWidget* CreateAboutPage();
    QWidget* CreateAppDetailsPage();
    QWidget* CreateThanksPage();
    QWidget* CreateLinksPage();
    /// A page with its header strip (picture and title); content goes into the returned layout.
    QWidget* NewPage(const char* name, const QIcon& icon, const QString& title, QVBoxLayout*& layout);
    QLabel* NewLinkLabel(const QString& caption, const QString& address, QWidget* parent);
    void FormCreate(const QString& executable);
};
