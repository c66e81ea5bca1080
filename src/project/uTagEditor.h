#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QToolBar;
class QToolButton;
class QsciScintilla;

/// Where a tag editor keeps its tags. Every change is written at once; a failed one throws
/// EFileError and leaves the store as it was.
class TTagStore {
public:
    virtual ~TTagStore() = default;
    [[nodiscard]] virtual std::vector<std::string> Names() = 0;
    [[nodiscard]] virtual std::vector<std::string> Lines(const std::string& name) = 0;
    /// Writes the name list and the text of name.
    virtual void SaveTag(const std::vector<std::string>& names, const std::string& name,
                         const std::vector<std::string>& lines) = 0;
    /// Writes the name list without name and drops the text of name.
    virtual void DeleteTag(const std::vector<std::string>& names, const std::string& name) = 0;
    /// A name was added: a store that keeps new names at once writes the name list; the others
    /// keep the name with the next save or delete of a tag.
    virtual void AddName(const std::vector<std::string>& names) = 0;
};

/// Tags kept in a user's settings file (INI): the list section of the names and the suffix that
/// turns a name into the section of its text. Names are written at once when added.
class TIniTagStore : public TTagStore {
public:
    TIniTagStore(std::string fileName, std::string listSection, std::string defineSuffix);
    std::vector<std::string> Names() override;
    std::vector<std::string> Lines(const std::string& name) override;
    void SaveTag(const std::vector<std::string>& names, const std::string& name,
                 const std::vector<std::string>& lines) override;
    void DeleteTag(const std::vector<std::string>& names, const std::string& name) override;
    void AddName(const std::vector<std::string>& names) override;

private:
    std::string FFileName, FListSection, FDefineSuffix;
};

/// The tag tool of the properties dialog (project tags) and of the global tag editor:
/// a tool bar (add, delete, save, the pick list of names, load from file, save to file)
/// above an HTML-coloured editor of the selected tag's text. Delete and save, and the
/// choice of a name in the pick list, work on the file at once. The editor always shows the
/// selected tag's own text; the pick list changes only after the file took the change.
class TTagEditor : public QWidget {
    Q_OBJECT
public:
    TTagEditor(std::unique_ptr<TTagStore> store, QWidget* parent = nullptr);

    /// Fills the pick list from the store's name list; no entry is selected.
    void ReadNames();
    /// The pick list's names, in order.
    [[nodiscard]] std::vector<std::string> Names() const;
    /// The selected name; "" when none is selected.
    [[nodiscard]] std::string SelectedName() const;
    /// The editor's lines; a text ending in a line break ends with an empty line.
    [[nodiscard]] std::vector<std::string> TagLines() const;
    /// A tag is selected and its text was changed in the editor since it was shown or saved.
    [[nodiscard]] bool TagEdited() const;
    /// When TagEdited: the selected name and the editor's lines, which Save would write.
    [[nodiscard]] std::optional<std::pair<std::string, std::vector<std::string>>> EditedTag() const;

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
    std::unique_ptr<TTagStore> FStore;
};
