/*
 * Runs a project's publish, dry run, upload, or publish-then-upload from one modal dialog. A click
 * builds settings from the fields and the project session and hands a TPublishAndUpload job to a
 * TJobRunner thread. The dialog's controls stay locked until RunFinished. The job's log lines and
 * progress come back through the job control into a batched log list and the progress bar. An
 * upload first needs the FTP password, taken from the project file or read asynchronously from the
 * secret store, before its run starts. A close asked during a run waits until the run ends; the
 * first real close stores the roots and options in the session and copies the log to the host.
 */
#include "publish/uDLGPublish.h"

#include "platform/uErrorBoundary.h"
#include "platform/uJobRunner.h"
#include "platform/uPlatform.h"
#include "platform/uSecretStore.h"
#include "project/core/uFtpAccount.h"
#include "project/core/uProjectFile.h"
#include "project/core/uProjectSession.h"
#include "publish/core/uPageChecks.h"
#include "publish/core/uUploadCommand.h"
#include "storage/uDateTexts.h"
#include "storage/uFileIO.h"
#include "storage/uQtStrings.h"
#include "storage/uSysHelpers.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

namespace {

constexpr int kDialogWidth = 560;
constexpr int kDialogHeight = 470;
constexpr double kHeadingScale = 1.25; // the heading's font against the dialog's
constexpr int kLogEndRuleWidth = 28;   // the hyphen line after a copied log
constexpr int kLogBatchMs = 100;       // a run's lines are added to the log at most this often
constexpr char kWarningPrefix[] = "Warning: ";

// Every root read from a field goes through AddTrailingBackslash here, so the roots that are
// published, uploaded and stored all follow the same rule.
std::string WithSeparator(const QLineEdit* field) {
    return AddTrailingBackslash(field->text().toStdString());
}

} // namespace

// FRun has the dialog as its parent, so it is deleted with the dialog. The controls exist before
// ReadRoots fills them from the session.
TfrmDLGPublish::TfrmDLGPublish(TPublishDialogHost host, QWidget* parent)
    : QDialog(parent), FHost(std::move(host)), FRun(new TJobRunner(this)) {
    CreateControls();
    ReadRoots();
}

TfrmDLGPublish::~TfrmDLGPublish() {
    // The job uses FJob: it ends before the members go.
    if (FRun->Running()) {
        // Cancelling first lets Wait return soon, instead of after the whole job has run.
        btnCancelClick();
        FRun->Wait();
    }
}

void TfrmDLGPublish::CreateControls() {
    setObjectName(QStringLiteral("frmDLGPublish"));
    setWindowTitle(QStringLiteral("Publish Project"));
    setFixedSize(kDialogWidth, kDialogHeight);

    Label3 = new QLabel(QStringLiteral("Publish Project to Output Directory"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    QFont heading = Label3->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * kHeadingScale);
    Label3->setFont(heading);

    // Makes a line edit and its browse button. The button is returned through the reference, so
    // one call fills both members.
    auto folderField = [this](const char* name, const char* buttonName, QToolButton*& button) {
        auto* field = new QLineEdit(this);
        field->setObjectName(QLatin1String(name));
        button = new QToolButton(this);
        button->setObjectName(QLatin1String(buttonName));
        button->setIcon(QIcon::fromTheme(QStringLiteral("folder-open")));
        button->setText(QStringLiteral("..."));
        button->setToolTip(QStringLiteral("Choose a folder"));
        return field;
    };
    deProj_SourceRoot = folderField("deProj_SourceRoot", "btnSourceRoot", btnSourceRoot);
    deProj_DestRoot = folderField("deProj_DestRoot", "btnDestRoot", btnDestRoot);
    auto row = [](QLineEdit* field, QToolButton* button) {
        auto* layout = new QHBoxLayout;
        layout->addWidget(field, 1);
        layout->addWidget(button);
        return layout;
    };
    auto* roots = new QFormLayout;
    roots->addRow(QStringLiteral("Source Root Path : "), row(deProj_SourceRoot, btnSourceRoot));
    roots->addRow(QStringLiteral("Destination Root Path : "), row(deProj_DestRoot, btnDestRoot));
    cbCheckLinks = new QCheckBox(QStringLiteral("Check links"), this);
    cbCheckLinks->setObjectName(QStringLiteral("cbCheckLinks"));
    cbCheckLinks->setToolTip(QStringLiteral("After publishing, report the links of the published pages that "
                                            "name no file under the Destination Root"));
    // This default holds only until ReadRoots, which replaces it with the project's setting when a
    // project and a session are open.
    cbCheckLinks->setChecked(ProjectKeys::CheckLinks.Default);
    roots->addRow(QString(), cbCheckLinks);
    cbValidate = new QCheckBox(QStringLiteral("Validate pages"), this);
    cbValidate->setObjectName(QStringLiteral("cbValidate"));
    cbValidate->setToolTip(QStringLiteral("Before publishing, report HTML Tidy's errors and warnings about "
                                          "each page of the project"));
    roots->addRow(QString(), cbValidate);

    btnPublish =
        new QPushButton(QIcon::fromTheme(QStringLiteral("document-export")), QStringLiteral("Publish"), this);
    btnPublish->setObjectName(QStringLiteral("btnPublish"));
    // Turning off auto-default keeps this button from becoming the dialog's default button, which
    // Enter would press.
    btnPublish->setAutoDefault(false);
    btnDryRun = new QPushButton(QStringLiteral("Dry Run"), this);
    btnDryRun->setObjectName(QStringLiteral("btnDryRun"));
    btnDryRun->setAutoDefault(false);
    btnDryRun->setToolTip(QStringLiteral("Show what Publish would do, without writing anything"));
    cbOnlyChanged = new QCheckBox(QStringLiteral("Only changed files"), this);
    cbOnlyChanged->setObjectName(QStringLiteral("cbOnlyChanged"));
    cbOnlyChanged->setToolTip(
        QStringLiteral("Skip the files whose source, tags and output are as the last run left them"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    // Enabled only while a run is under way. SetRunning keeps it opposite to the other controls.
    btnCancel->setEnabled(false);
    btnUpload =
        new QPushButton(QIcon::fromTheme(QStringLiteral("network-server")), QStringLiteral("Upload"), this);
    btnUpload->setObjectName(QStringLiteral("btnUpload"));
    btnUpload->setAutoDefault(false);
    btnUpload->setToolTip(
        QStringLiteral("Send the files of the Destination Root that changed since the last upload "
                       "to the project's FTP server"));
    chkThenUpload = new QCheckBox(QStringLiteral("then upload"), this);
    chkThenUpload->setObjectName(QStringLiteral("chkThenUpload"));
    chkDeleteRemote = new QCheckBox(
        QStringLiteral("Delete files on the server that are not in the Destination Root"), this);
    chkDeleteRemote->setObjectName(QStringLiteral("chkDeleteRemote"));
    chkDeleteRemote->setToolTip(QStringLiteral("Only files that earlier uploads sent are deleted"));
    pbar = new QProgressBar(this);
    pbar->setObjectName(QStringLiteral("pbar"));
    // A 0..1 range at 0 shows an empty bar. A 0..0 range would show the busy indicator instead.
    pbar->setRange(0, 1);
    pbar->setValue(0);
    lbLog = new TLogList(this);
    lbLog->setObjectName(QStringLiteral("lbLog"));
    FLogTimer = new QTimer(this);
    // Single-shot: the first line of a batch starts the timer, and its timeout flushes every line
    // posted since, so the list changes at most once per kLogBatchMs.
    FLogTimer->setSingleShot(true);
    FLogTimer->setInterval(kLogBatchMs);
    ButtonPanel1 = new QDialogButtonBox(QDialogButtonBox::Close, this);
    ButtonPanel1->setObjectName(QStringLiteral("ButtonPanel1"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label3);
    layout->addLayout(roots);
    layout->addWidget(cbOnlyChanged);
    auto* publishRow = new QHBoxLayout;
    publishRow->addWidget(btnPublish);
    publishRow->addWidget(btnDryRun);
    publishRow->addWidget(chkThenUpload);
    publishRow->addWidget(btnUpload);
    publishRow->addWidget(btnCancel);
    publishRow->addWidget(pbar, 1);
    layout->addLayout(publishRow);
    layout->addWidget(chkDeleteRemote);
    layout->addWidget(lbLog, 1);
    layout->addWidget(ButtonPanel1);

    connect(btnPublish, &QPushButton::clicked, this, Guarded(this, &TfrmDLGPublish::btnPublishClick));
    connect(btnUpload, &QPushButton::clicked, this, Guarded(this, &TfrmDLGPublish::btnUploadClick));
    connect(btnDryRun, &QPushButton::clicked, this, Guarded(this, &TfrmDLGPublish::btnDryRunClick));
    connect(btnCancel, &QPushButton::clicked, this, Guarded(this, &TfrmDLGPublish::btnCancelClick));
    connect(FRun, &TJobRunner::Progress, this, Guarded(this, &TfrmDLGPublish::ShowProgress));
    connect(FLogTimer, &QTimer::timeout, this, Guarded([this] { lbLog->Flush(); }));
    connect(ButtonPanel1, &QDialogButtonBox::rejected, this, Guarded(this, &QDialog::reject));
    connect(btnSourceRoot, &QToolButton::clicked, this,
            Guarded([this] { BrowseFolder(deProj_SourceRoot, QStringLiteral("Source Root Path")); }));
    connect(btnDestRoot, &QToolButton::clicked, this,
            Guarded([this] { BrowseFolder(deProj_DestRoot, QStringLiteral("Destination Root Path")); }));
}

// Works only when a project file and a session exist; otherwise the defaults from CreateControls
// stay. cbValidate is neither read here nor written by WriteRoots, so it starts unchecked in each
// dialog.
void TfrmDLGPublish::ReadRoots() {
    if (FHost.ProjectFile.empty() || !FHost.Session)
        return;
    const TProjectSettings& settings = FHost.Session->Settings();
    deProj_SourceRoot->setText(Q(AddTrailingBackslash(settings.SourceRoot())));
    deProj_DestRoot->setText(Q(AddTrailingBackslash(settings.DestRoot())));
    cbCheckLinks->setChecked(settings.CheckLinks);
    cbOnlyChanged->setChecked(settings.OnlyChanged);
}

void TfrmDLGPublish::WriteRoots() {
    if (FHost.ProjectFile.empty() || !FHost.Session)
        return;
    // Works on a copy, so the session's settings change only through ChangeSettings, in one step.
    TProjectSettings next = FHost.Session->Settings();
    next.SourceRootKey = WithSeparator(deProj_SourceRoot);
    next.DestRootKey = WithSeparator(deProj_DestRoot);
    next.CheckLinks = cbCheckLinks->isChecked();
    next.OnlyChanged = cbOnlyChanged->isChecked();
    FHost.Session->ChangeSettings(std::move(next), {.PublishChoices = true});
}

void TfrmDLGPublish::BrowseFolder(QLineEdit* field, const QString& caption) {
    // An empty answer leaves the field as it was. A chosen folder is shown with native separators
    // and a trailing separator.
    const QString folder = Platform().SelectDirectory(caption, field->text());
    if (!folder.isEmpty())
        field->setText(Q(AddTrailingBackslash(QDir::toNativeSeparators(folder).toStdString())));
}

// For lines written on the dialog's own thread. Lines from the job's thread go through
// RunWritesLogLine instead.
void TfrmDLGPublish::WriteLogLine(const QString& line) {
    lbLog->AppendLine(line);
}

// On the job's thread: the line is handed to the dialog, after the ones before it.
void TfrmDLGPublish::RunWritesLogLine(const std::string& line) {
    const QString text = Q(line);
    // Converted once: the same QString goes to the signal and, copied into the closure, to the
    // list.
    emit RunLogLine(text);
    FRunControl->Deliver([this, text] {
        // Added in batches: a list insertion per line would make a long run's end wait.
        lbLog->PostLine(text);
        // Only the first line of a batch starts the timer. Later lines wait until it fires and
        // flushes them all.
        if (!FLogTimer->isActive())
            FLogTimer->start();
    });
}

// Called on the job's thread, like RunWritesLogLine. It reports both to the signal's listeners and
// to the job control.
void TfrmDLGPublish::RunMovesOn(int position, int maximum) {
    emit RunProgress(position, maximum);
    FRunControl->Progress(position, maximum);
}

void TfrmDLGPublish::ShowProgress(qint64 position, qint64 maximum) {
    // A list of one entry is complete at its first; a zero range would show a busy bar.
    pbar->setRange(0, int(std::max<qint64>(maximum, 1)));
    // For example, maximum 0 gives range 0..1 and value 1, a full bar; maximum 5 at position 2
    // gives range 0..5 and value 2.
    pbar->setValue(maximum <= 0 ? 1 : int(position));
}

void TfrmDLGPublish::SetRunning(bool running) {
    FPublishing = running;
    // Clearing the cancel flag on both start and end ties a Cancel to the run it was asked in; the
    // next run starts without it.
    FCancelAsked = false;
    for (QWidget* control : {static_cast<QWidget*>(btnPublish), static_cast<QWidget*>(btnDryRun),
                             static_cast<QWidget*>(btnSourceRoot), static_cast<QWidget*>(btnDestRoot),
                             static_cast<QWidget*>(cbOnlyChanged), static_cast<QWidget*>(cbCheckLinks),
                             static_cast<QWidget*>(cbValidate), static_cast<QWidget*>(btnUpload),
                             static_cast<QWidget*>(chkThenUpload), static_cast<QWidget*>(chkDeleteRemote)})
        control->setEnabled(!running);
    btnCancel->setEnabled(running);
}

void TfrmDLGPublish::btnPublishClick() {
    StartPublishing(false);
}

void TfrmDLGPublish::btnDryRunClick() {
    StartPublishing(true);
}

void TfrmDLGPublish::StartPublishing(bool dryRun) {
    // Clicks during a run, or while a password is being read, are ignored.
    if (FPublishing)
        return;
    if (FHost.ProjectFile.empty()) {
        Platform().ShowMessage(QString::fromLatin1(TPublisher::NoProjectMessage));
        return;
    }
    // Writing the normalized text back makes the fields show exactly the roots that the run uses
    // and that a later close stores.
    deProj_SourceRoot->setText(Q(WithSeparator(deProj_SourceRoot)));
    deProj_DestRoot->setText(Q(WithSeparator(deProj_DestRoot)));

    TPublishSettings settings;
    settings.ProjectFile = FHost.ProjectFile;
    settings.SourceRoot = deProj_SourceRoot->text().toStdString();
    settings.DestRoot = deProj_DestRoot->text().toStdString();
    settings.ConfigFile = FHost.ConfigFile;
    settings.DryRun = dryRun;
    settings.OnlyChanged = cbOnlyChanged->isChecked();
    settings.CheckLinks = cbCheckLinks->isChecked();
    settings.CheckPlaceholders = true;
    if (FHost.Session)
        settings.Project = FHost.Session->SettingsSnapshot();
    TPublishEvents events;
    events.Log = [this](const std::string& line) { RunWritesLogLine(line); };
    // Warnings share the same log and are told apart only by this prefix.
    events.Warning = [this](const std::string& line) { RunWritesLogLine(kWarningPrefix + line); };
    events.Progress = [this](int position, int maximum) { RunMovesOn(position, maximum); };
    // The then-upload choice is read now, with the other options. RunFinished later asks the job
    // whether an upload follows.
    FJob = std::make_unique<TPublishAndUpload>(settings, events, chkThenUpload->isChecked());
    // Prepare runs on the dialog's thread. A refusal drops the job and is shown as a message, and
    // no run begins.
    const TPublishResult prepared = FJob->Prepare();
    if (prepared.Refused) {
        FJob.reset();
        Platform().ShowMessage(Q(prepared.Refusal));
        return;
    }

    // The project is saved on this thread, before the run's thread starts; meanwhile the
    // dialog shows a run under way, and Cancel is taken.
    SetRunning(true);
    // If SaveProject throws, this guard drops the job and unlocks the controls, so the dialog is
    // not left looking busy with no run.
    auto notStarted = qScopeGuard([this] {
        FJob.reset();
        SetRunning(false);
    });
    if (FJob->WantsProjectSave() && FHost.SaveProject)
        FHost.SaveProject();
    notStarted.dismiss();

    TPageCheckSettings checks;
    checks.ProjectFile = settings.ProjectFile;
    checks.SourceRoot = settings.SourceRoot;
    checks.Validate = cbValidate->isChecked();
    if (checks.Validate) // the file list as just saved
        checks.Files = FHost.Session
                           ? FHost.Session->Settings().Files
                           : ReadProjectSettings(settings.ProjectFile).Files; // ini: no session to ask
    // checks is copied into the closure because this frame is gone when the job thread runs it.
    // Page checks run before publishing and stop early once the job control reports a Cancel.
    StartRun([this, checks] {
        if (checks.Validate)
            CheckProjectPages(
                checks, [this](const std::string& line) { RunWritesLogLine(line); },
                [this] { return FRunControl->Cancelled(); });
        FJob->Publish();
    });
}

void TfrmDLGPublish::StartRun(std::function<void()> work) {
    FRun->Start(
        [this, work = std::move(work)](TJobControl& control) {
            FRunControl = &control;
            // FRunControl points at the runner's control only while work runs. The guard clears it
            // even when work throws.
            const auto forget = qScopeGuard([this] { FRunControl = nullptr; });
            work();
        },
        [this](TJobOutcome outcome) { RunFinished(outcome == TJobOutcome::Failed); });
}

void TfrmDLGPublish::btnUploadClick() {
    if (FPublishing)
        return;
    // A default-constructed job serves a plain upload. StartUpload also accepts the job of a
    // finished publish that goes on to upload.
    StartUpload(std::make_unique<TPublishAndUpload>());
}

// Checks the account and the Destination Root on the dialog's thread, and stops at the first
// problem with a message. Only after both checks pass does it lock the dialog and fetch the
// password.
void TfrmDLGPublish::StartUpload(std::unique_ptr<TPublishAndUpload> job) {
    if (FHost.ProjectFile.empty()) {
        Platform().ShowMessage(QString::fromLatin1(TPublisher::NoProjectMessage));
        return;
    }
    TUploadSettings settings;
    // Without a session the account stays default-constructed, and ParseUploadTarget judges it as
    // such.
    if (FHost.Session)
        settings.Account = FHost.Session->Settings().Ftp;
    settings.DestRoot = WithSeparator(deProj_DestRoot);
    settings.ProjectFile = FHost.ProjectFile;
    settings.DeleteRemoved = chkDeleteRemote->isChecked();
    TUploadTarget target;
    if (const std::string problem = ParseUploadTarget(settings.Account, target); !problem.empty()) {
        Platform().ShowMessage(Q(problem + "\n\rPlease enter the FTP settings in the project's properties."));
        return;
    }
    if (!IsExistingFolder(settings.DestRoot)) {
        Platform().ShowMessage(
            QStringLiteral("No Destination Root to upload!\n\rPlease publish the project first."));
        return;
    }
    // The job is stored only after both checks pass. On an early return, the job passed in is
    // destroyed with the parameter.
    FJob = std::move(job);
    SetRunning(true);
    const TFtpAccount& account = settings.Account;
    if (!account.StoredPassword.empty()) { // kept in the file where no secret store answered
        // A stored password is wrapped as a successful store answer, so both paths meet in
        // UploadWithPassword.
        const TSecretResult kept{TSecretStatus::Ok, Q(account.StoredPassword), {}};
        UploadWithPassword(std::move(settings), kept);
        return;
    }
    // The dialog keeps answering while the store (or its unlock prompt) takes its time.
    FReadingPassword = true;
    // The callback clears FReadingPassword before it goes on.
    const QString key = Q(FtpPasswordKey(account.Host, account.Port, account.Username));
    SecretStore().ReadSecretAsync(
        key, this, [this, settings = std::move(settings)](const TSecretResult& answer) mutable {
            FReadingPassword = false;
            UploadWithPassword(std::move(settings), answer);
        });
}

// Runs on the dialog's thread once the password is known. A Cancel or close asked during the wait
// ends the upload here, and no job starts.
void TfrmDLGPublish::UploadWithPassword(TUploadSettings settings, const TSecretResult& answer) {
    if (FCancelAsked || FCloseAfterRun) { // while the store was asked
        if (FCancelAsked)
            WriteLogLine(QString::fromLatin1(UploadCancelledLine));
        EndWithoutRun();
        return;
    }
    // An unavailable store does not stop the upload. It goes on with an empty password, which
    // UploadPasswordProblem may still refuse.
    if (answer.Status == TSecretStatus::Unavailable)
        WriteLogLine(
            QStringLiteral("The desktop's secret store does not answer (%1); uploading without a password.")
                .arg(answer.Error));
    // Any status other than Ok leaves the password empty.
    settings.Password = answer.Status == TSecretStatus::Ok ? answer.Value.toStdString() : std::string();
    if (const std::string problem = UploadPasswordProblem(settings.Password); !problem.empty()) {
        EndWithoutRun();
        Platform().ShowMessage(Q(problem));
        return;
    }
    TUploadEvents events;
    events.Log = [this](const std::string& line) { RunWritesLogLine(line); };
    events.Progress = [this](int position, int maximum) { RunMovesOn(position, maximum); };
    // settings and events move into the job's closure. The uploader's log and progress reach the
    // dialog the same way as the publisher's.
    StartRun([this, settings = std::move(settings), events = std::move(events)] {
        const TUploadResult result = FJob->Upload(settings, events);
        // A refusal starts no transfer, so its reason is written to the log from the job's thread.
        if (result.Refused)
            RunWritesLogLine(result.Refusal);
    });
}

// Also works while the password is being read. FJob is already set then, and FCancelAsked is what
// UploadWithPassword checks when the answer arrives.
void TfrmDLGPublish::btnCancelClick() {
    if (FJob)
        FJob->Cancel(); // the publisher and the uploader stop after the file in progress
    FRun->Cancel();
    FCancelAsked = true;
    btnCancel->setEnabled(false); // taken: the run says so in the log when it stops
}

// An upload that ends before its job starts: the dialog is as after a run.
void TfrmDLGPublish::EndWithoutRun() {
    FJob.reset();
    SetRunning(false);
    emit PublishingFinished();
    if (FCloseAfterRun)
        QTimer::singleShot(0, this, &QDialog::reject);
}

// Runs on the dialog's thread when the job ends. The order matters: reread the settings, flush the
// remaining lines, then take the job out of FJob so that a following upload can receive it.
void TfrmDLGPublish::RunFinished(bool failed) {
    // Stopped so that a pending batch does not flush again after the explicit Flush below.
    FLogTimer->stop();
    if (FHost.Session) {
        try {
            FHost.Session->RereadSettings(); // the statistics the run wrote
        } catch (const EFileError&) {
            // The run's log already says when its statistics were not written.
        }
    }
    lbLog->Flush(); // the run's last lines, before anyone hears that it ended
    // Moved out so FJob is empty when SetRunning unlocks the dialog. A job that does not go on is
    // destroyed when this method returns.
    std::unique_ptr<TPublishAndUpload> job = std::move(FJob);
    // An upload follows only when the run did not fail and no close is pending. For example, a
    // publish that throws never uploads.
    const bool goesOn = job && !FCloseAfterRun && !failed;
    if (goesOn && !job->UploadSkip().empty())
        WriteLogLine(Q(job->UploadSkip())); // the same rule as quorvel-publish --upload, and said
    // The controls unlock and listeners hear of the end before the upload starts, so StartUpload
    // can lock them again for its own run.
    SetRunning(false);
    emit PublishingFinished();
    if (goesOn && job->UploadFollows()) {
        StartUpload(std::move(job));
        return;
    }
    if (FCloseAfterRun)
        QTimer::singleShot(0, this, &QDialog::reject); // after the run's error, if any, is reported
}

void TfrmDLGPublish::CopyLogToHost() {
    // Does nothing when the host provides no AddLogLine.
    if (!FHost.AddLogLine)
        return;
    const QString projectName = QFileInfo(QtPath(FHost.ProjectFile)).fileName();
    FHost.AddLogLine("Project (" + projectName + ") - Published @ " + Q(DateTimeText()));
    FHost.AddLogLine(QStringLiteral("---Publishing Log Follows---"));
    // Reads lbLog's rows. RunFinished has already flushed the run's batched lines before any close
    // can reach here.
    for (int i = 0; i < lbLog->count(); ++i)
        FHost.AddLogLine(lbLog->item(i)->text());
    FHost.AddLogLine(QString(kLogEndRuleWidth, QLatin1Char('-')));
}

// Every way of closing ends here: Close, Esc and the close box. During a run, or while the
// password is being read, it only marks the close, which RunFinished or EndWithoutRun carries out.
void TfrmDLGPublish::done(int result) {
    if (FPublishing) {
        FCloseAfterRun = true;
        return;
    }
    // FClosed makes any later call go straight to QDialog::done, so the roots are written and the
    // log copied only once.
    if (FClosed) {
        QDialog::done(result);
        return;
    }
    FClosed = true;
    // The log is copied and the dialog closes even when the roots cannot be written; the
    // write's error is then shown by the general error report (Esc and the close box reach
    // here without a button's slot).
    std::exception_ptr failure;
    try {
        WriteRoots();
    } catch (const EFileError&) {
        failure = std::current_exception();
    }
    CopyLogToHost();
    QDialog::done(result);
    if (failure)
        RunReportingErrors([&] { std::rethrow_exception(failure); });
}
