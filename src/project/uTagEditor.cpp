/*
 * Edits named HTML tags kept in a store: a pick list of names above a QScintilla editor of the
 * selected tag's text, with tool bar actions that add, delete and save tags and load or save the
 * text as a plain file. TIniTagStore keeps the names in a list section and each tag's lines in a
 * section named by the tag plus a suffix, opening the settings file again for each call. Every
 * store call runs inside RunReportingErrors. Adding, deleting and saving change the pick list or
 * the modified flag only when that call returned true; TagEdited reads that flag to tell an
 * unsaved edit.
 */
#include "project/uTagEditor.h"

#include "platform/uErrorBoundary.h"
#include "platform/uPlatform.h"
#include "project/uDialogParts.h"
#include "storage/uBigIni.h"
#include "storage/uFileIO.h"
#include "storage/uQtStrings.h"
#include "storage/uSysHelpers.h"

#include <QComboBox>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

namespace {

constexpr int kButtonSize = 22;
constexpr int kPickListWidth = 220;
const QString kAnyFile = QStringLiteral("Any File (*.*)");

// The lines an editor shows: every line break opens a line; "" has none.
std::vector<std::string> EditorLines(const QString& text) {
    std::vector<std::string> result;
    // Splitting "" would give one empty line, so an empty text returns no lines here.
    if (text.isEmpty())
        return result;
    // CRLF, CR and LF each end a line, so "a\r\nb\n" gives "a", "b", "". CRLF comes first in the
    // alternation, so it counts as one break, not two.
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
        result.push_back(line.toStdString());
    return result;
}

// The lines of a file: as the editor's, but a final line break starts no line.
std::vector<std::string> FileLines(const std::string& bytes) {
    std::vector<std::string> lines = EditorLines(QString::fromUtf8(bytes));
    // Drops only the one empty line a final break leaves: "a\nb\n" gives "a", "b", while "a\n\n"
    // keeps "a", "".
    if (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

} // namespace

TIniTagStore::TIniTagStore(std::string fileName, std::string listSection, std::string defineSuffix)
    : FFileName(std::move(fileName)), FListSection(std::move(listSection)),
      FDefineSuffix(std::move(defineSuffix)) {}

// Every file below is a user's settings file (global tags), never a project file.
std::vector<std::string> TIniTagStore::Names() {
    TBigIniFile ini(FFileName); // ini: settings file
    std::vector<std::string> names;
    ini.ReadList(FListSection, names, "");
    return names;
}

std::vector<std::string> TIniTagStore::Lines(const std::string& name) {
    TBigIniFile ini(FFileName); // ini: settings file
    std::vector<std::string> lines;
    ini.ReadList(name + FDefineSuffix, lines, "");
    return lines;
}

void TIniTagStore::SaveTag(const std::vector<std::string>& names, const std::string& name,
                           const std::vector<std::string>& lines) {
    TBigIniFile ini(FFileName); // ini: settings file
    ini.WriteList(FListSection, names);
    ini.WriteList(name + FDefineSuffix, lines);
    ini.UpdateFile();
}

void TIniTagStore::DeleteTag(const std::vector<std::string>& names, const std::string& name) {
    TBigIniFile ini(FFileName); // ini: settings file
    // The text section goes along with the name, so a tag of the same name added later reads back
    // no text.
    ini.EraseSection(name + FDefineSuffix);
    ini.WriteList(FListSection, names);
    ini.UpdateFile();
}

void TIniTagStore::AddName(const std::vector<std::string>& names) {
    TBigIniFile ini(FFileName); // ini: settings file
    ini.WriteList(FListSection, names);
    ini.UpdateFile();
}

TTagEditor::TTagEditor(std::unique_ptr<TTagStore> store, QWidget* parent)
    : QWidget(parent), FStore(std::move(store)) {
    setObjectName(QStringLiteral("TagEditor"));
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("tbTags"));
    ToolBar->setIconSize(QSize(kButtonSize, kButtonSize));
    // The tool bar reads add, delete, save, the pick list, open, save as, in the order the widgets
    // are added here.
    btnAddTag = AddToolBarButton(ToolBar, "btnAddTag", QStringLiteral("Add a tag"), "list-add",
                                 [this] { btnAddTagClick(); });
    btnDeleteTag = AddToolBarButton(ToolBar, "btnDeleteTag", QStringLiteral("Delete the selected tag"),
                                    "list-remove", [this] { btnDeleteTagClick(); });
    btnSaveTag = AddToolBarButton(ToolBar, "btnSaveTag", QStringLiteral("Save the selected tag's text"),
                                  "document-save", [this] { btnSaveTagClick(); });
    cboTag = new QComboBox(ToolBar);
    cboTag->setObjectName(QStringLiteral("cboTag"));
    cboTag->setFixedWidth(kPickListWidth);
    ToolBar->addWidget(cboTag);
    // activated is emitted only when the user picks an entry, not for setCurrentIndex from code,
    // which is why btnAddTagClick calls cboTagClick itself.
    connect(cboTag, &QComboBox::activated, this, Guarded([this] { cboTagClick(); }));
    btnOpen = AddToolBarButton(ToolBar, "btnOpen", QStringLiteral("Load the tag's text from a file"),
                               "document-open", [this] { btnOpenClick(); });
    btnSaveAs = AddToolBarButton(ToolBar, "btnSaveAs", QStringLiteral("Save the tag's text to a file"),
                                 "document-save-as", [this] { btnSaveAsClick(); });

    memTag = new QsciScintilla(this);
    memTag->setObjectName(QStringLiteral("memTag"));
    memTag->setUtf8(true);
    memTag->setEolMode(QsciScintilla::EolUnix);
    auto* lexer = new QsciLexerHTML(memTag);
    lexer->setCaseSensitiveTags(false);
    memTag->setLexer(lexer);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ToolBar);
    layout->addWidget(memTag, 1);
}

void TTagEditor::ReadNames() {
    cboTag->clear();
    for (const std::string& name : FStore->Names())
        cboTag->addItem(Q(name));
    // No entry is selected after the fill, so no tag text is loaded and the editor keeps what it
    // showed.
    cboTag->setCurrentIndex(-1);
}

std::vector<std::string> TTagEditor::Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < cboTag->count(); ++i)
        names.push_back(cboTag->itemText(i).toStdString());
    return names;
}

std::string TTagEditor::SelectedName() const {
    return cboTag->currentIndex() < 0 ? std::string() : cboTag->currentText().toStdString();
}

std::vector<std::string> TTagEditor::TagLines() const {
    return EditorLines(memTag->text());
}

void TTagEditor::SetTagLines(const std::vector<std::string>& lines) {
    QStringList texts;
    for (const std::string& line : lines)
        texts << Q(line);
    // Joining with LF reads back the same lines: {"a", ""} becomes "a\n", which EditorLines splits
    // into "a", "" again; no lines become "".
    memTag->setText(texts.join(QLatin1Char('\n')));
}

void TTagEditor::ShowSavedLines(const std::vector<std::string>& lines) {
    SetTagLines(lines);
    // The flag is cleared after setText, so the text just shown counts as unedited.
    memTag->setModified(false);
}

bool TTagEditor::TagEdited() const {
    // A selection is needed as well: text typed with no tag selected has no name to be saved
    // under.
    return !SelectedName().empty() && memTag->isModified();
}

std::optional<std::pair<std::string, std::vector<std::string>>> TTagEditor::EditedTag() const {
    if (!TagEdited())
        return std::nullopt;
    return std::make_pair(SelectedName(), TagLines());
}

void TTagEditor::btnAddTagClick() {
    const std::optional<QString> answer =
        Platform().InputQuery(QStringLiteral("BrioTag"), QStringLiteral("Enter Tag Name (no #)"), QString());
    // Names are upper-cased ASCII, so "div" and "DIV" are the same tag; a cancelled or empty
    // answer stops here.
    const std::string name = AsciiUpperCase(answer.value_or(QString()).toStdString());
    if (name.empty())
        return;
    // A name already in the pick list is selected instead of being added twice.
    const int existing = cboTag->findText(Q(name), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (existing >= 0 && existing == cboTag->currentIndex())
        return; // the tag shown already, with what was typed into it
    if (existing >= 0) {
        // The editor shows that tag's own text, never the one shown before.
        cboTag->setCurrentIndex(existing);
        // cboTagClick is called directly because activated is not emitted for this change from
        // code.
        cboTagClick();
        return;
    }
    std::vector<std::string> names = Names();
    names.push_back(name);
    // The name list is written first; when that fails, the pick list stays without the new name.
    if (!RunReportingErrors([&] { FStore->AddName(names); }))
        return;
    cboTag->addItem(Q(name));
    cboTag->setCurrentIndex(cboTag->count() - 1);
    ShowSavedLines({});
}

void TTagEditor::btnDeleteTagClick() {
    const std::string name = SelectedName();
    if (name.empty())
        return;
    const int index = cboTag->currentIndex();
    std::vector<std::string> names = Names();
    names.erase(names.begin() + index);
    // The list changes only once the file holds the change: a tag that could not be
    // deleted stays listed.
    const bool deleted = RunReportingErrors([&] { FStore->DeleteTag(names, name); });
    if (!deleted)
        return;
    cboTag->removeItem(index);
    cboTag->setCurrentIndex(-1);
    ShowSavedLines({});
}

void TTagEditor::btnSaveTagClick() {
    const std::string name = SelectedName();
    if (name.empty())
        return;
    // The name list written with the text comes from the pick list.
    if (RunReportingErrors([&] { FStore->SaveTag(Names(), name, TagLines()); }))
        memTag->setModified(false);
}

void TTagEditor::cboTagClick() {
    const std::string name = SelectedName();
    if (name.empty())
        return;
    // The editor is emptied first, so when reading fails it shows no text rather than the tag
    // shown before.
    ShowSavedLines({});
    RunReportingErrors([&] { ShowSavedLines(FStore->Lines(name)); });
}

void TTagEditor::btnOpenClick() {
    if (cboTag->currentIndex() < 0)
        return;
    TFileDialogOptions options;
    options.Caption = QStringLiteral("Load Tag Contents From File");
    options.Filter = kAnyFile;
    const QString path = Platform().OpenFileName(options);
    if (path.isEmpty())
        return;
    // FileLines drops the empty line a final break leaves, so a file written by Save As loads back
    // with the same lines.
    RunReportingErrors([&] { SetTagLines(FileLines(ReadFileBytes(path.toStdString()))); });
}

void TTagEditor::btnSaveAsClick() {
    TFileDialogOptions options;
    options.Caption = QStringLiteral("Save Tag Contents As...");
    options.Filter = kAnyFile;
    const QString path = Platform().SaveFileName(options);
    if (path.isEmpty())
        return;
    std::string bytes;
    for (const std::string& line : TagLines())
        bytes += line + "\r\n";
    RunReportingErrors([&] { SaveFileAtomically(path.toStdString(), bytes); });
}
