/*
 * Keeps custom tags in an ini-style file through TBigIniFile. A list section holds the names, and
 * each name has a "Before"+name and an "After"+name list section of lines. Two free functions read
 * the file for other code. The dialog holds one TBigIniFile for its whole life, shows the names in
 * lbTags and loads the chosen name's two texts into the two editors. FCurrentTag names the tag
 * whose texts the editors hold; SaveCurrentTag writes those texts back under that name, so any
 * switch to another tag must save before FCurrentTag changes. The names are written in list order.
 */
#include "editors/uCustTags.h"

#include "editors/core/uLineBreaks.h"
#include "editors/uSourceEditor.h"
#include "platform/uErrorBoundary.h"
#include "platform/uPlatform.h"
#include "project/uDialogParts.h"
#include "storage/uBigIni.h"
#include "storage/uQtStrings.h"
#include "storage/uSysHelpers.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <Qsci/qscilexerhtml.h>
#include <algorithm>

namespace {

// The prefix and the name are joined with nothing between, so "Before" + "Bold" gives
// "BeforeBold".
std::string BeforeSection(const std::string& name) {
    return CustomTagKeys::BeforePrefix + name;
}

std::string AfterSection(const std::string& name) {
    return CustomTagKeys::AfterPrefix + name;
}

std::vector<std::string> ReadLines(TBigIniFile& ini, const std::string& section) {
    std::vector<std::string> lines;
    ini.ReadList(section, lines, "");
    return lines;
}

// Every line, the last one too, gets CR LF. The lines "a" and "b" give "a\r\nb\r\n", and no lines
// give "".
std::string TextOf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// Each editor sits in its own captioned group box, which is added to the given layout. The lexer
// is parented to the editor.
TSourceEditor* TextEditor(const char* name, const QString& caption, QWidget* parent, QLayout* into) {
    auto* box = new QGroupBox(caption, parent);
    auto* editor = new TSourceEditor(box);
    editor->setObjectName(QLatin1String(name));
    auto* lexer = new QsciLexerHTML(editor);
    lexer->setCaseSensitiveTags(false);
    // The editor's own font: Courier New in points, as Scintilla takes sizes (13 pixels at 96 dpi).
    editor->SetHighlighter(lexer);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(editor);
    into->addWidget(box);
    return editor;
}

// The editor's lines: every line break opens a line, "" has none.
std::vector<std::string> LinesOf(const TSourceEditor* editor) {
    return SplitEditorLines(editor->text().toStdString());
}

void SetLines(TSourceEditor* editor, const std::vector<std::string>& lines) {
    // The editor is filled through LoadDocument, with its lines joined by CR LF.
    editor->LoadDocument(JoinLines(lines, "\r\n"));
}

} // namespace

std::vector<std::string> SortedCustomTagNames(const std::string& custTagsFile) {
    TBigIniFile ini(custTagsFile); // ini: the user's custom tags file
    std::vector<std::string> names = ReadLines(ini, CustomTagKeys::NamesSection);
    // A stable sort keeps the file order among names that are equal without regard to case, such
    // as "Tag" and "TAG".
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return QString::compare(Q(a), Q(b), Qt::CaseInsensitive) < 0;
    });
    return names;
}

std::pair<std::string, std::string> CustomTagTexts(const std::string& custTagsFile, const std::string& name) {
    // A fresh read of the file on each call, separate from any dialog's open store.
    TBigIniFile ini(custTagsFile); // ini: the user's custom tags file
    return {TextOf(ReadLines(ini, BeforeSection(name))), TextOf(ReadLines(ini, AfterSection(name)))};
}

TfrmDLGCustomTags::TfrmDLGCustomTags(const std::string& custTagsFile, QWidget* parent)
    : QDialog(parent),
      TagStore(std::make_unique<TBigIniFile>(custTagsFile)) { // ini: the user's custom tags file
    setObjectName(QStringLiteral("frmDLGCustomTags"));
    setWindowTitle(QStringLiteral("frmDLGCustomTags"));
    setFixedSize(615, 354);

    auto* toolBar = new QToolBar(this);
    toolBar->setIconSize(QSize(22, 22));
    ToolButton1 = AddToolBarButton(toolBar, "ToolButton1", QStringLiteral("Add a custom tag"), "list-add",
                                   [this] { ToolButton1Click(); });
    ToolButton2 = AddToolBarButton(toolBar, "ToolButton2", QStringLiteral("Delete the selected custom tag"),
                                   "list-remove", [this] { ToolButton2Click(); });

    lbTags = new QListWidget(this);
    lbTags->setObjectName(QStringLiteral("lbTags"));
    lbTags->setFixedWidth(200);
    connect(lbTags, &QListWidget::itemClicked, this, Guarded(this, &TfrmDLGCustomTags::lbTagsClick));

    auto* texts = new QVBoxLayout;
    synBefore = TextEditor("synBefore", QStringLiteral("Before Selected Text"), this, texts);
    synAfter = TextEditor("synAfter", QStringLiteral("After Selected Text"), this, texts);

    ButtonPanel1 = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    ButtonPanel1->setObjectName(QStringLiteral("ButtonPanel1"));
    connect(ButtonPanel1, &QDialogButtonBox::accepted, this,
            Guarded(this, &TfrmDLGCustomTags::OKButtonClick));

    auto* body = new QHBoxLayout;
    body->addWidget(lbTags);
    body->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(toolBar);
    layout->addLayout(body, 1);
    layout->addWidget(ButtonPanel1);

    // FormCreate.
    for (const std::string& name : ReadLines(*TagStore, CustomTagKeys::NamesSection))
        lbTags->addItem(Q(name));
}

TfrmDLGCustomTags::~TfrmDLGCustomTags() {
    // FormClose: every change was written when it was made; what the editors hold unsaved goes.
    try {
        // Any EFileError raised while the store is released is caught here, so no exception leaves
        // the destructor.
        TagStore.reset();
    } catch (const EFileError&) {
        // Each write above was reported when it failed.
    }
}

std::vector<std::string> TfrmDLGCustomTags::Names() const {
    std::vector<std::string> names;
    // The list order is the order WriteNames stores.
    for (int i = 0; i < lbTags->count(); ++i)
        names.push_back(lbTags->item(i)->text().toStdString());
    return names;
}

void TfrmDLGCustomTags::WriteNames() {
    TagStore->WriteList(CustomTagKeys::NamesSection, Names());
    TagStore->UpdateFile();
}

void TfrmDLGCustomTags::SaveCurrentTag() {
    // Nothing is saved while no tag is loaded, as at start and after a delete.
    if (FCurrentTag.empty())
        return;
    TagStore->WriteList(BeforeSection(FCurrentTag), LinesOf(synBefore));
    TagStore->WriteList(AfterSection(FCurrentTag), LinesOf(synAfter));
    WriteNames();
}

void TfrmDLGCustomTags::lbTagsClick() {
    QListWidgetItem* item = lbTags->currentItem();
    // A click that leaves no selected item changes nothing.
    if (!item || !item->isSelected())
        return;
    RunReportingErrors([&] {
        // Saving must come first: once FCurrentTag takes the new name, the old texts would be
        // written under that name instead.
        SaveCurrentTag();
        synBefore->clear();
        synAfter->clear();
        FCurrentTag = item->text().toStdString();
        SetLines(synBefore, ReadLines(*TagStore, BeforeSection(FCurrentTag)));
        SetLines(synAfter, ReadLines(*TagStore, AfterSection(FCurrentTag)));
    });
}

void TfrmDLGCustomTags::ToolButton1Click() {
    const std::optional<QString> answer = Platform().InputQuery(
        QStringLiteral("Quorvel"), QStringLiteral("Enter a Name for your Custom Tag"), QString());
    const QString name = answer.value_or(QString());
    if (name.isEmpty())
        return;
    for (const std::string& existing : Names())
        if (AsciiUpperCase(existing) == AsciiUpperCase(name.toStdString())) {
            Platform().ShowMessage(QStringLiteral("That name is already taken"));
            return;
        }
    lbTags->addItem(name);
    // The first call saves the tag being edited while the old row is still current. The second
    // call, after the new row is selected, loads the new name, whose sections do not exist yet.
    lbTagsClick();
    RunReportingErrors([&] { WriteNames(); });
    lbTags->setCurrentRow(lbTags->count() - 1);
    lbTagsClick();
}

void TfrmDLGCustomTags::ToolButton2Click() {
    QListWidgetItem* item = lbTags->currentItem();
    if (!item || !item->isSelected())
        return;
    const std::string name = item->text().toStdString();
    TagStore->EraseSection(BeforeSection(name));
    TagStore->EraseSection(AfterSection(name));
    delete item;
    lbTags->setCurrentRow(-1);
    lbTags->clearSelection();
    // Cleared so that a later save does not write the editors' texts back into the erased
    // sections.
    FCurrentTag.clear();
    RunReportingErrors([&] { WriteNames(); });
    // With no row selected, this call returns at once, and the editors keep the deleted tag's
    // text.
    lbTagsClick();
}

void TfrmDLGCustomTags::OKButtonClick() {
    if (!FCurrentTag.empty()) {
        // Only the current tag's texts are written here. The names were written when the list last
        // changed.
        const bool written = RunReportingErrors([&] {
            TagStore->WriteList(BeforeSection(FCurrentTag), LinesOf(synBefore));
            TagStore->WriteList(AfterSection(FCurrentTag), LinesOf(synAfter));
            TagStore->UpdateFile();
        });
        if (!written)
            return; // the texts stay in the editors for another try
    }
    accept();
}
