#pragma once

#include <QWidget>
#include <string>
#include <vector>

class QComboBox;
class QToolBar;
class QToolButton;
class QsciScintilla;
class TBigIniFile;

/// Where a tag editor keeps its tags: an INI file, the list section of the names and
/// the suffix that turns a name into the section of its text. Add writes the name list
/// at once when AddWritesList is set; otherwise a new name reaches the file with the
/// next save or delete of a tag.
struct TTagStore {
    std::string FileName;
    std::string ListSection;
    std::string DefineSuffix;
    bool AddWritesList = false;
};

/// The tag tool of the properties dialog (project tags) and of the global tag editor:
/// a tool bar (add, delete, save, the pick list of names, load from file, save to file)
/// above an HTML-coloured editor of the selected tag's text. Delete and save, and the
/// choice of a name in the pick list, work on the file at once. The editor always shows the
/// selected tag's own text; the pick list changes only after the file took the change.
class TTagEditor : public QWidget {
    Q_OBJECT
public:
    TTagEditor(TTagStore store, QWidget* parent = nullptr);

    /// Fills the pick list from the store's name list; no entry is selected.
    void ReadNames(TBigIniFile& ini);
    /// The pick list's names, in order.
    [[nodiscard]] std::vector<std::string> Names() const;
    /// The selected name; "" when none is selected.
    [[nodiscard]] std::string SelectedName() const;
    /// The editor's lines; a text ending in a line break ends with an empty line.
    [[nodiscard]] std::vector<std::string> TagLines() const;
    /// A tag is selected and its text was changed in the editor since it was shown or saved.
    [[nodiscard]] bool TagEdited() const;
    /// When TagEdited: writes the name list and the selected tag's text into ini, as Save
    /// does, without saving the file; otherwise writes nothing.
    void WriteEditedTag(TBigIniFile& ini) const;

    void btnAddTagClick();
    void btnDeleteTagClick();
    void btnSaveTagClick();
    void cboTagClick();
    void btnOpenClick();
    void btnSaveAsClick();

    QToolBar* ToolBar;
    QToolButton* btnAddTag;
    QToolButton* btnDeleteTag;
    QToolButton* btnSaveTag;
    QComboBox* cboTag;
    QToolButton* btnOpen;
    QToolButton* btnSaveAs;
    QsciScintilla* memTag;

private:
    void SetTagLines(const std::vector<std::string>& lines);
    /// Shows lines as the selected tag's text as stored: not edited.
    void ShowSavedLines(const std::vector<std::string>& lines);
    [[nodiscard]] std::string DefineSection(const std::string& name) const;

    TTagStore FStore;
};
