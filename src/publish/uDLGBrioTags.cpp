/*
 * Builds the global tag editor dialog: a heading, a red warning, a TTagEditor over an ini tag
 * store on the given settings file, and a Close button, stacked at a fixed size. The constructor
 * reads the tag names before the dialog is shown, inside RunReportingErrors.
 * ExecuteGlobalTagEditor builds one dialog on the stack and runs it modally.
 */
#include "publish/uDLGBrioTags.h"

#include "platform/uErrorBoundary.h"
#include "platform/uPlatform.h"
#include "project/uDialogParts.h"
#include "project/uTagEditor.h"
#include "publish/core/uTagSources.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmDLGBrioTags::TfrmDLGBrioTags(std::string configFile, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmDLGBrioTags"));
    setWindowTitle(QStringLiteral("Global BrioTag Editor"));

    Label3 = NewHeading(QStringLiteral("BrioTags"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label6 = new QLabel(QStringLiteral("Warning: Works directly with config file!"), this);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->setStyleSheet(QStringLiteral("color: red;"));
    // The editor takes ownership of the store through the unique_ptr. The section and suffix keys
    // choose where in the settings file the global tags are read and written.
    Tags = new TTagEditor(std::make_unique<TIniTagStore>(configFile, SettingsKeys::GlobalBrioTagsSection,
                                                         SettingsKeys::GlobalDefineSuffix),
                          this);
    ButtonPanel1 = new QDialogButtonBox(QDialogButtonBox::Close, this);
    ButtonPanel1->setObjectName(QStringLiteral("ButtonPanel1"));
    // Close emits rejected, so the dialog ends through reject. Nothing is saved at this point.
    connect(ButtonPanel1, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label3);
    layout->addWidget(Label6);
    // Stretch factor 1 gives the editor all the room that the fixed 620 by 420 size leaves after
    // the labels and the button box.
    layout->addWidget(Tags, 1);
    layout->addWidget(ButtonPanel1);
    setFixedSize(620, 420);

    // FormCreate: the names, none selected.
    RunReportingErrors([&] { Tags->ReadNames(); });
}

void ExecuteGlobalTagEditor(const std::string& configFile, QWidget* parent) {
    // The dialog lives on the stack, so it and its child widgets are destroyed when exec returns.
    TfrmDLGBrioTags dialog(configFile, parent);
    dialog.exec();
}
