/*
 * The project's properties dialog: five pages in a stacked widget, steered by a side tree, are
 * filled from the session's settings and, on OK, written back through one ChangeSettings call on
 * the session. The FTP password takes an asynchronous path. ReadProject asks the secret store
 * through ReadPassword, and PasswordRead fills the box and may finish an OK that came meanwhile.
 * accept checks the roots, then StorePassword writes to the store, and its continuation writes the
 * project and calls PasswordWritten. The flags FReadingPassword, FAcceptWhenRead and FStoring, and
 * the counter FCloses, keep a late store answer from acting twice or on a closed dialog. The tag
 * page changes the session at once through TProjectTagStore, apart from OK.
 */
#include "project/uDLGProperties.h"

#include "platform/uErrorBoundary.h"
#include "platform/uPlatform.h"
#include "platform/uSecretStore.h"
#include "project/core/uFtpAccount.h"
#include "project/core/uProjectFile.h"
#include "project/core/uProjectSession.h"
#include "project/uDialogParts.h"
#include "project/uTagEditor.h"
#include "storage/uQtStrings.h"
#include "storage/uSysHelpers.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

namespace {

// A stored line is "key=value", cut to this many bytes by the INI store.
constexpr size_t kIniLineLimit = 255;
// The index of the Publishing page, the fourth entry both in the tree and in the stack; RootsFit
// shows it when a root is too long.
constexpr int kPublishingPage = 3;
constexpr int kFtpPage = 4;
// Placeholder of the password box while the store is read; PasswordRead clears it again.
const QString kReadingPassword = QStringLiteral("Reading the password…");
const QString kNoProjectMessage =
    QStringLiteral("No project filename exists!\n\rPlease create/save project first.");

// Statistics are only shown: WriteProject never reads these fields, so they keep the values the
// settings already hold.
QLineEdit* StatisticsField(const char* name, QWidget* parent) {
    QLineEdit* field = NewHintedEdit(name, {}, parent);
    field->setReadOnly(true);
    field->setEnabled(false);
    return field;
}

// Rows are addressed by index through Checked and SetChecked, so the order of items here is the
// order ReadProject and WriteProject rely on. The height fits the rows plus one spare row and both
// frame edges: 3 items of 20 px with a 1 px frame give 20*4+2 = 82 px.
QListWidget* CheckList(const char* name, const QStringList& items, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    for (const QString& text : items) {
        auto* item = new QListWidgetItem(text, list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    list->setMaximumHeight(list->sizeHintForRow(0) * (int(items.size()) + 1) + 2 * list->frameWidth());
    return list;
}

// row must lie within the list, since the item is used without a check.
bool Checked(const QListWidget* list, int row) {
    return list->item(row)->checkState() == Qt::Checked;
}

void SetChecked(QListWidget* list, int row, bool checked) {
    list->item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// A folder field with a browse button that asks through the platform layer.
QWidget* FolderField(QLineEdit* field, const QString& caption, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* browse = new QToolButton(box);
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(QStringLiteral("Choose a folder"));
    QObject::connect(browse, &QToolButton::clicked, field, Guarded([field, caption] {
                         const QString folder = Platform().SelectDirectory(caption, field->text());
                         if (!folder.isEmpty())
                             field->setText(
                                 Q(AddTrailingBackslash(QDir::toNativeSeparators(folder).toStdString())));
                     }));
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field, 1);
    layout->addWidget(browse);
    return box;
}

// form receives the form layout placed under the heading, and the caller adds its rows there.
// CreateOptionsPage relies on the page's own layout being this QVBoxLayout.
QWidget* NewPage(const QString& heading, QFormLayout*& form) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(NewHeading(heading, page));
    form = new QFormLayout;
    layout->addLayout(form);
    return page;
}

// Empty text gives no lines rather than one empty line. With SetLines joining on '\n', "a\nb"
// reads back as {"a","b"}, while a description of one empty line reads back as none.
std::vector<std::string> LinesOf(const QPlainTextEdit* memo) {
    std::vector<std::string> lines;
    const QString text = memo->toPlainText();
    if (text.isEmpty())
        return lines;
    for (const QString& line : text.split(QLatin1Char('\n')))
        lines.push_back(line.toStdString());
    return lines;
}

void SetLines(QPlainTextEdit* memo, const std::vector<std::string>& lines) {
    QStringList texts;
    for (const std::string& line : lines)
        texts << Q(line);
    memo->setPlainText(texts.join(QLatin1Char('\n')));
}

// The folder of a file, ending in the separator; "" for a file without a name.
std::string FolderOf(const std::string& file) {
    return file.empty() ? std::string() : DefaultSourceRoot(file);
}

// The open project's tags, kept in its settings: each change goes through the session.
class TProjectTagStore : public TTagStore {
public:
    explicit TProjectTagStore(TProjectSession& session) : FSession(session) {}

    std::vector<std::string> Names() override { return FSession.Settings().TagNames(); }
    std::vector<std::string> Lines(const std::string& name) override {
        const TProjectTag* tag = FSession.Settings().Tag(name);
        return tag ? tag->Lines : std::vector<std::string>();
    }
    // The settings are rebuilt from the editor's full list of names, so names added or reordered
    // in the editor land together with this tag's new text. The change names only this tag's text
    // as changed.
    void SaveTag(const std::vector<std::string>& names, const std::string& name,
                 const std::vector<std::string>& lines) override {
        TProjectSettings next = Named(names);
        for (TProjectTag& tag : next.Tags)
            if (tag.Name == name)
                tag.Lines = lines;
        FSession.ChangeSettings(std::move(next), {.TagNames = true, .TagTexts = {name}});
    }
    // The settings are rebuilt from names, and name is passed as the erased tag so the session
    // knows which text to remove.
    void DeleteTag(const std::vector<std::string>& names, const std::string& name) override {
        FSession.ChangeSettings(Named(names), {.TagNames = true, .ErasedTags = {name}});
    }
    void AddName(const std::vector<std::string>&) override {} // kept with the next save or delete

private:
    // The settings with the tags of names, in that order, each with its text as held.
    TProjectSettings Named(const std::vector<std::string>& names) const {
        return WithTags(FSession.Settings(), names);
    }

    TProjectSession& FSession;
};

} // namespace

// Tags of settings missing from names are dropped, and names without a held tag get no lines.
// Example: held {A:[x], B:[y]} with names {B, C} gives {B:[y], C:[]}. Every other setting is
// copied unchanged.
TProjectSettings WithTags(const TProjectSettings& settings, const std::vector<std::string>& names) {
    TProjectSettings next = settings;
    next.Tags.clear();
    for (const std::string& name : names) {
        const TProjectTag* held = settings.Tag(name);
        next.Tags.push_back({name, held ? held->Lines : std::vector<std::string>()});
    }
    return next;
}

// The widgets must exist before ShowPage and ReadProject touch them. The proposed source root is
// the editor document's folder, and without one it is the default derived from the project file.
TfrmDLGProperties::TfrmDLGProperties(TProjectSession& session, const TPropertiesOpening& opening,
                                     QWidget* parent)
    : QDialog(parent), FSession(session), FProjectFile(session.ProjectFile()) {
    CreateControls();
    ShowPage(opening.StartPage);
    std::string sourceRootDefault = FolderOf(opening.DocumentFile);
    if (sourceRootDefault.empty())
        sourceRootDefault = DefaultSourceRoot(FProjectFile);
    ReadProject(sourceRootDefault);
}

// The tree entries and the stacked pages are added in the same order, because ShowPage uses one
// index for both.
void TfrmDLGProperties::CreateControls() {
    setObjectName(QStringLiteral("frmDLGProperties"));
    setWindowTitle(QStringLiteral("Project Properties / Settings"));
    resize(720, 480);

    tvMenu = new QTreeWidget(this);
    tvMenu->setObjectName(QStringLiteral("tvMenu"));
    tvMenu->setHeaderHidden(true);
    tvMenu->setRootIsDecorated(false);
    tvMenu->setFixedWidth(170);
    for (const char* entry : {"Site Properties", "Options", "BrioTags", "Publishing", "FTP Site"})
        tvMenu->addTopLevelItem(new QTreeWidgetItem(QStringList(QLatin1String(entry))));
    // The page follows the marked entry however it moves: a click, the arrow keys, typing.
    connect(tvMenu, &QTreeWidget::currentItemChanged, this, Guarded(this, &TfrmDLGProperties::tvMenuClick));

    nbProp = new QStackedWidget(this);
    nbProp->setObjectName(QStringLiteral("nbProp"));
    nbProp->addWidget(CreateSitePage());
    nbProp->addWidget(CreateOptionsPage());
    nbProp->addWidget(CreateTagsPage());
    nbProp->addWidget(CreatePublishingPage());
    nbProp->addWidget(CreateFtpPage());

    // The accepted and rejected signals run the overridden accept and reject, so a press of OK
    // passes through the root check and the password path.
    ButtonPanel1 = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ButtonPanel1->setObjectName(QStringLiteral("ButtonPanel1"));
    connect(ButtonPanel1, &QDialogButtonBox::accepted, this, Guarded(this, &TfrmDLGProperties::accept));
    connect(ButtonPanel1, &QDialogButtonBox::rejected, this, Guarded(this, &TfrmDLGProperties::reject));

    auto* body = new QHBoxLayout;
    body->addWidget(tvMenu);
    body->addWidget(nbProp, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(ButtonPanel1);
}

// The created date is read-only here, yet WriteProject stores its text back as Created, so the
// date ReadProject shows (CreatedOrToday) becomes the stored one.
QWidget* TfrmDLGProperties::CreateSitePage() {
    QFormLayout* form = nullptr;
    QWidget* page = NewPage(QStringLiteral("Site / Project Properties"), form);
    txtProj_Name =
        NewHintedEdit("txtProj_Name", QStringLiteral("Enter the name of the site/project here..."), page);
    txtProj_Author = NewHintedEdit("txtProj_Author", QStringLiteral("The author of the project/site"), page);
    deProj_CreatedDate = NewHintedEdit("deProj_CreatedDate", {}, page);
    deProj_CreatedDate->setReadOnly(true);
    txtProj_Email =
        NewHintedEdit("txtProj_Email",
                      QStringLiteral("Enter the email address associated with the project/site here"), page);
    txtProj_TagLine =
        NewHintedEdit("txtProj_TagLine", QStringLiteral("Enter a Tag-Line for the project/site"), page);
    memProj_Description = new QPlainTextEdit(page);
    memProj_Description->setObjectName(QStringLiteral("memProj_Description"));
    // Tab is typed into the description instead of moving the focus.
    memProj_Description->setTabChangesFocus(false);
    form->addRow(QStringLiteral("Project Name : "), txtProj_Name);
    form->addRow(QStringLiteral("Project Author : "), txtProj_Author);
    form->addRow(QStringLiteral("Created Date : "), deProj_CreatedDate);
    form->addRow(QStringLiteral("Site E-Mail : "), txtProj_Email);
    form->addRow(QStringLiteral("Site Tag-Line : "), txtProj_TagLine);
    form->addRow(QStringLiteral("Project Description : "), memProj_Description);
    return page;
}

QWidget* TfrmDLGProperties::CreateOptionsPage() {
    QFormLayout* form = nullptr;
    QWidget* page = NewPage(QStringLiteral("Project Options"), form);
    chkLBOptions = CheckList("chkLBOptions",
                             {QStringLiteral("Save on publish"), QStringLiteral("Do BrioTag Replacements"),
                              QStringLiteral("Log Publishing")},
                             page);
    form->addRow(chkLBOptions);
    // This cast relies on NewPage having given the page a QVBoxLayout; the stretch keeps the check
    // list at the top.
    static_cast<QVBoxLayout*>(page->layout())->addStretch(1);
    return page;
}

QWidget* TfrmDLGProperties::CreateTagsPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(NewHeading(QStringLiteral("BrioTags"), page));
    lblTagWarning = new QLabel(QStringLiteral("Warning: Works directly with project file!"), page);
    lblTagWarning->setObjectName(QStringLiteral("lblTagWarning"));
    lblTagWarning->setStyleSheet(QStringLiteral("color: red;"));
    layout->addWidget(lblTagWarning);
    // The editor receives its own store bound to the session, which is why its buttons change the
    // project's tags at once while the other fields wait for OK.
    BrioTags = new TTagEditor(std::make_unique<TProjectTagStore>(FSession), page);
    layout->addWidget(BrioTags, 1);
    return page;
}

QWidget* TfrmDLGProperties::CreatePublishingPage() {
    QFormLayout* form = nullptr;
    QWidget* page = NewPage(QStringLiteral("Publishing Options"), form);
    deProj_SourceRoot = NewHintedEdit("deProj_SourceRoot", {}, page);
    deProj_DestRoot = NewHintedEdit("deProj_DestRoot", {}, page);
    chkLBProj_PubOptions = CheckList("chkLBProj_PubOptions",
                                     {QStringLiteral("Replace Existing Files in Destination"),
                                      QStringLiteral("Duplicate Source Directory Structure")},
                                     page);
    form->addRow(QStringLiteral("Source Root Path : "),
                 FolderField(deProj_SourceRoot, QStringLiteral("Source Root Path"), page));
    form->addRow(QStringLiteral("Destination Root Path : "),
                 FolderField(deProj_DestRoot, QStringLiteral("Destination Root Path"), page));
    form->addRow(QStringLiteral("Options : "), chkLBProj_PubOptions);

    auto* band = new QLabel(QStringLiteral("Statistics"), page);
    QFont bold = band->font();
    bold.setBold(true);
    band->setFont(bold);
    form->addRow(band);
    txtPub_PublishedCount = StatisticsField("txtPub_PublishedCount", page);
    // A starting value only; ReadProject replaces it with the settings' count.
    txtPub_PublishedCount->setText(QStringLiteral("0"));
    txtPub_LastPublishedDate = StatisticsField("txtPub_LastPublishedDate", page);
    txtPub_LastPublishedTime = StatisticsField("txtPub_LastPublishedTime", page);
    txtPub_LastPublishedBy = StatisticsField("txtPub_LastPublishedBy", page);
    txtPub_LastFileCount = StatisticsField("txtPub_LastFileCount", page);
    txtPub_LastFileCount->setText(QStringLiteral("0"));
    form->addRow(QStringLiteral("Published Count : "), txtPub_PublishedCount);
    form->addRow(QStringLiteral("Last Published Date : "), txtPub_LastPublishedDate);
    form->addRow(QStringLiteral("Last Published Time : "), txtPub_LastPublishedTime);
    form->addRow(QStringLiteral("Last Published By : "), txtPub_LastPublishedBy);
    form->addRow(QStringLiteral("Last File Count : "), txtPub_LastFileCount);
    return page;
}

QWidget* TfrmDLGProperties::CreateFtpPage() {
    QFormLayout* form = nullptr;
    QWidget* page = NewPage(QStringLiteral("FTP Options"), form);
    txtFTP_Host = NewHintedEdit("txtFTP_Host", QStringLiteral("Enter the host url/ip here"), page);
    seFTP_Port = new QSpinBox(page);
    seFTP_Port->setObjectName(QStringLiteral("seFTP_Port"));
    // The full range of TCP ports, 0 to 65535.
    seFTP_Port->setRange(0, 65535);
    txtFTP_Directory = NewHintedEdit("txtFTP_Directory", {}, page);
    txtFTP_Username = NewHintedEdit("txtFTP_Username", {}, page);
    txtFTP_Password = NewHintedEdit("txtFTP_Password", {}, page);
    txtFTP_Password->setEchoMode(QLineEdit::Password);
    lblSecretStore = new QLabel(page);
    lblSecretStore->setObjectName(QStringLiteral("lblSecretStore"));
    lblSecretStore->setWordWrap(true);
    lblSecretStore->setStyleSheet(QStringLiteral("color: #a04000;"));
    // The label stays hidden until PasswordRead learns that the store is unavailable.
    lblSecretStore->hide();
    form->addRow(QStringLiteral("Host Name : "), txtFTP_Host);
    form->addRow(QStringLiteral("Host Port : "), seFTP_Port);
    form->addRow(QStringLiteral("Directory : "), txtFTP_Directory);
    form->addRow(QStringLiteral("Username : "), txtFTP_Username);
    form->addRow(QStringLiteral("Password : "), txtFTP_Password);
    form->addRow(lblSecretStore);
    return page;
}

// currentItem can be null while the tree is cleared; nothing is shown then.
void TfrmDLGProperties::tvMenuClick() {
    if (QTreeWidgetItem* item = tvMenu->currentItem())
        ShowPage(tvMenu->indexOfTopLevelItem(item));
}

// Indices outside the pages are ignored, for example an unknown StartPage. Setting the tree's item
// fires currentItemChanged, which calls ShowPage again with the same index; that call sets the
// item that is already current, so the chain stops there.
void TfrmDLGProperties::ShowPage(int index) {
    if (index < 0 || index >= nbProp->count())
        return;
    nbProp->setCurrentIndex(index);
    tvMenu->setCurrentItem(tvMenu->topLevelItem(index)); // the tree marks the page shown
}

// Row 2 of chkLBOptions is "Log Publishing".
bool TfrmDLGProperties::LogPublishing() const {
    return Checked(chkLBOptions, 2);
}

QString TfrmDLGProperties::PasswordKey(const QString& host, int port, const QString& userName) {
    return Q(FtpPasswordKey(host.toStdString(), port, userName.toStdString()));
}

// Host, port and username must be set before ReadPassword, because it builds the store key from
// those fields. FFilePassword keeps the password the file held so that PasswordWritten can tell
// whether it is new there. An unset SourceRootKey shows the proposed default.
void TfrmDLGProperties::ReadProject(const std::string& sourceRootDefault) {
    const TProjectSettings& settings = FSession.Settings();
    txtProj_Name->setText(Q(settings.Name));
    txtProj_Author->setText(Q(settings.Author));
    memProj_Description->clear();
    SetLines(memProj_Description, settings.Description);
    deProj_CreatedDate->setText(Q(settings.CreatedOrToday()));
    txtProj_Email->setText(Q(settings.Email));
    txtProj_TagLine->setText(Q(settings.TagLine));
    SetChecked(chkLBOptions, 0, settings.SaveOnPublish);
    SetChecked(chkLBOptions, 1, settings.BrioTag);
    SetChecked(chkLBOptions, 2, settings.Log);
    deProj_SourceRoot->setText(Q(settings.SourceRootKey.value_or(sourceRootDefault)));
    deProj_DestRoot->setText(Q(settings.DestRoot()));
    SetChecked(chkLBProj_PubOptions, 0, settings.Overwrite);
    SetChecked(chkLBProj_PubOptions, 1, settings.DuplicateDirs);
    txtFTP_Host->setText(Q(settings.Ftp.Host));
    seFTP_Port->setValue(settings.Ftp.Port);
    txtFTP_Directory->setText(Q(settings.Ftp.Directory));
    FFilePassword = settings.Ftp.StoredPassword;
    txtFTP_Username->setText(Q(settings.Ftp.Username));
    ReadPassword(FFilePassword);
    txtPub_LastPublishedDate->setText(Q(settings.LastPublishedDate));
    txtPub_LastPublishedTime->setText(Q(settings.LastPublishedTime));
    txtPub_LastPublishedBy->setText(Q(settings.LastPublishedBy));
    txtPub_LastFileCount->setText(QString::number(settings.LastPublishedCount));
    txtPub_PublishedCount->setText(QString::number(settings.PublishedCount));
    BrioTags->ReadNames();
}

// FStoreKey records the account as it was when the dialog opened; StorePassword and
// PasswordWritten compare the account named at OK against it. The box is disabled while the read
// runs, so nothing typed can be overwritten by the answer.
void TfrmDLGProperties::ReadPassword(const std::string& stored) {
    // Without an account or a password the store is not asked: no keyring prompt for
    // projects that have no FTP settings.
    if (stored.empty() && txtFTP_Host->text().isEmpty() && txtFTP_Username->text().isEmpty())
        return;
    FStoreKey = PasswordKey(txtFTP_Host->text(), seFTP_Port->value(), txtFTP_Username->text());
    // The store may wait for its unlock prompt: the dialog answers meanwhile, the box says why
    // it is not ready.
    FReadingPassword = true;
    txtFTP_Password->setEnabled(false);
    txtFTP_Password->setPlaceholderText(kReadingPassword);
    SecretStore().ReadSecretAsync(
        FStoreKey, this, [this, stored](const TSecretResult& answer) { PasswordRead(stored, answer); });
}

// FStoreValue is set only on Ok, so after any other answer it stays empty and StorePassword will
// send the typed password again.
void TfrmDLGProperties::PasswordRead(const std::string& stored, const TSecretResult& answer) {
    FReadingPassword = false;
    txtFTP_Password->setPlaceholderText(QString());
    txtFTP_Password->setEnabled(true);
    if (answer.Status == TSecretStatus::Ok)
        FStoreValue = answer.Value;
    if (answer.Status == TSecretStatus::Unavailable) {
        lblSecretStore->setText(
            QStringLiteral(
                "The desktop's secret store does not answer (%1). A password typed here is kept in "
                "the project file, only scrambled: anyone who has the file can read it.")
                .arg(answer.Error));
        lblSecretStore->show();
    }
    // A password still in the project file is shown and moves to the store at the next OK.
    txtFTP_Password->setText(stored.empty() ? FStoreValue.value_or(QString()) : Q(stored));
    // std::exchange clears the flag before accept runs, so a deferred OK is replayed exactly once,
    // with all its checks. done clears the flag, so an answer that comes after Cancel closes
    // nothing.
    if (std::exchange(FAcceptWhenRead, false))
        accept();
}

// The store is skipped for an empty password, or when the account and password both match what was
// read: then runs at once, with an empty FileValue and no Refusal. Example: opening and pressing
// OK with nothing changed writes nothing to the store. A password taken from the file differs from
// FStoreValue, so it is sent and then leaves the file.
void TfrmDLGProperties::StorePassword(std::function<void(const TPasswordPlan&)> then) {
    TPasswordPlan plan;
    plan.Key = PasswordKey(txtFTP_Host->text(), seFTP_Port->value(), txtFTP_Username->text());
    const QString password = txtFTP_Password->text();
    if (password.isEmpty() || (FStoreValue && plan.Key == FStoreKey && password == *FStoreValue)) {
        then(plan);
        return;
    }
    // OK waits for the store: the password stays as sent, and a second OK is not taken.
    SetStoring(true);
    // closes records FCloses at sending time. done increments FCloses, so an answer for a dialog
    // closed since does nothing. On a refusal the password goes into FileValue, meaning the
    // project file keeps it, and Refusal carries the reason, "no answer" when the store gave none.
    SecretStore().WriteSecretAsync(plan.Key, password, this,
                                   [this, plan, password, then = std::move(then),
                                    closes = FCloses](const TSecretResult& answer) mutable {
                                       if (closes != FCloses)
                                           return; // cancelled meanwhile: the dialog writes nothing more
                                       SetStoring(false);
                                       if (answer.Status != TSecretStatus::Ok) {
                                           plan.FileValue = password.toStdString();
                                           plan.Refusal = answer.Error.isEmpty() ? QStringLiteral("no answer")
                                                                                 : answer.Error;
                                       }
                                       then(plan);
                                   });
}

// The box and OK are disabled together; accept also returns early while FStoring is set.
void TfrmDLGProperties::SetStoring(bool storing) {
    FStoring = storing;
    txtFTP_Password->setEnabled(!storing);
    ButtonPanel1->button(QDialogButtonBox::Ok)->setEnabled(!storing);
}

// Example: with host "a" changed to "b", the new key is written first, and then the entry read
// under the old key is deleted. When nothing was read from the store, nothing is deleted.
void TfrmDLGProperties::PasswordWritten(const TPasswordPlan& plan) {
    // What the store held for the account read at opening goes when the project names another
    // account now (the password moved with it) or no password any more.
    if (FStoreValue && (plan.Key != FStoreKey || txtFTP_Password->text().isEmpty()))
        SecretStore().DeleteSecretAsync(FStoreKey, this, {});
    // Said when the password first goes into this project's file, not at every OK.
    if (!plan.Refusal.isEmpty() && FFilePassword.empty())
        Platform().ShowMessage(
            QStringLiteral("The desktop's secret store did not take the FTP password (%1).\n\r"
                           "It is kept in the project file, only scrambled.")
                .arg(plan.Refusal));
}

// The room is the line limit minus the key and its '=' sign. For a key of 10 bytes that is
// 255-10-1 = 244, so a root of 250 bytes fails. Lengths are counted in UTF-8 bytes after the
// trailing separator is added, as WriteProject stores them. The source root is checked first, and
// the first root that does not fit stops the check.
bool TfrmDLGProperties::RootsFit() {
    const std::pair<QLineEdit*, QString> roots[] = {
        {deProj_SourceRoot, QStringLiteral("Source Root Path")},
        {deProj_DestRoot, QStringLiteral("Destination Root Path")}};
    const char* keys[] = {ProjectKeys::SourceRoot.Key, ProjectKeys::DestRoot.Key};
    for (size_t i = 0; i < 2; ++i) {
        const std::string value = AddTrailingBackslash(roots[i].first->text().toStdString());
        const size_t room = kIniLineLimit - std::string(keys[i]).size() - 1;
        if (value.size() <= room)
            continue;
        ShowPage(kPublishingPage);
        roots[i].first->setFocus();
        Platform().ShowMessage(QStringLiteral("The %1 is too long to be stored: %2 bytes, at most %3 fit.\n\r"
                                              "Please choose a shorter folder.")
                                   .arg(roots[i].second)
                                   .arg(value.size())
                                   .arg(room));
        return false;
    }
    return true;
}

// Tags come from the editor's names; the tag still being edited has its unsaved text merged in and
// is named in TagTexts, so a single ChangeSettings covers the fields and the tags.
void TfrmDLGProperties::WriteProject(const std::string& password) {
    TProjectSettings next = WithTags(FSession.Settings(), BrioTags->Names());
    TSettingsWrite what{.Properties = true, .TagNames = true};
    if (const auto edited = BrioTags->EditedTag()) {
        for (TProjectTag& tag : next.Tags)
            if (tag.Name == edited->first)
                tag.Lines = edited->second;
        what.TagTexts = {edited->first};
    }
    next.Name = txtProj_Name->text().toStdString();
    next.Author = txtProj_Author->text().toStdString();
    next.Description = LinesOf(memProj_Description);
    next.Created = deProj_CreatedDate->text().toStdString();
    next.Email = txtProj_Email->text().toStdString();
    next.TagLine = txtProj_TagLine->text().toStdString();
    next.SaveOnPublish = Checked(chkLBOptions, 0);
    next.BrioTag = Checked(chkLBOptions, 1);
    next.Log = Checked(chkLBOptions, 2);
    next.SourceRootKey = AddTrailingBackslash(deProj_SourceRoot->text().toStdString());
    next.DestRootKey = AddTrailingBackslash(deProj_DestRoot->text().toStdString());
    next.Overwrite = Checked(chkLBProj_PubOptions, 0);
    next.DuplicateDirs = Checked(chkLBProj_PubOptions, 1);
    next.Ftp.Host = txtFTP_Host->text().toStdString();
    next.Ftp.Port = seFTP_Port->value();
    next.Ftp.Directory = txtFTP_Directory->text().toStdString();
    // An empty string once the store holds the password, which clears any password the file held.
    next.Ftp.StoredPassword = password;
    next.Ftp.Username = txtFTP_Username->text().toStdString();
    FSession.ChangeSettings(std::move(next), what);
}

// Checks run in this order: a store write still pending, then the roots (reported at once, even
// while a read is pending), then a pending read, which defers OK. PasswordWritten runs only after
// the file was written, so the store never loses an entry while the file still points to the old
// account.
void TfrmDLGProperties::accept() {
    if (FStoring)
        return; // the OK before waits for the store
    if (!RootsFit())
        return;
    if (FReadingPassword) { // what the store holds decides what OK writes
        FAcceptWhenRead = true;
        return;
    }
    StorePassword([this](const TPasswordPlan& password) {
        try {
            // One write for the fields and the edited tag: a file that cannot be written is said once.
            WriteProject(password.FileValue);
        } catch (const EFileError& error) {
            // Nothing typed is lost: the dialog stays open for another try or a Cancel.
            Platform().ShowMessage(QStringLiteral("The project settings could not be saved.\n\r") +
                                   QString::fromUtf8(error.what()));
            return;
        }
        PasswordWritten(password);
        QDialog::accept();
    });
}

// Every close, whether by OK, Cancel or Escape, passes here. Incrementing FCloses drops pending
// write answers, and clearing FAcceptWhenRead keeps a pending read from reopening OK. The box and
// OK are enabled again.
void TfrmDLGProperties::done(int result) {
    ++FCloses;
    FAcceptWhenRead = false;
    if (FStoring)
        SetStoring(false);
    QDialog::done(result);
}

// Without a project file only the message is shown and no dialog opens. After OK, the checked
// state of Log Publishing is returned.
std::optional<bool> ExecuteProjectProperties(TProjectSession& session, const TPropertiesOpening& opening,
                                             QWidget* parent) {
    if (session.ProjectFile().empty()) {
        Platform().ShowMessage(kNoProjectMessage);
        return std::nullopt;
    }
    TfrmDLGProperties dialog(session, opening, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.LogPublishing();
}
