#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

class QDialogButtonBox;
class QListWidget;
class QToolButton;
class TBigIniFile;
class TSourceEditor;

/// The custom tags of CustTags.cfg: names in list section CustomTags, the before-text of
/// a name in "Before" + name, the after-text in "After" + name.
namespace CustomTagKeys {
inline constexpr char NamesSection[] = "CustomTags";
inline constexpr char BeforePrefix[] = "Before";
inline constexpr char AfterPrefix[] = "After";
} // namespace CustomTagKeys

/// The custom tag names of a CustTags.cfg, sorted alphabetically without regard to case.
[[nodiscard]] std::vector<std::string> SortedCustomTagNames(const std::string& custTagsFile);
/// The before-text and after-text of a custom tag, each line followed by CR LF.
[[nodiscard]] std::pair<std::string, std::string> CustomTagTexts(const std::string& custTagsFile,
                                                                 const std::string& name);

/// The custom tags dialog: the names on the left, the before- and after-texts of the
/// chosen name on the right. A name's texts are saved when another name is chosen, when a
/// name is added or deleted, and on OK; the close box discards unsaved edits.
class TfrmDLGCustomTags : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGCustomTags(const std::string& custTagsFile, QWidget* parent = nullptr);
    ~TfrmDLGCustomTags() override;

    void lbTagsClick();
    void ToolButton1Click();
    void ToolButton2Click();
    void OKButtonClick();

    [[nodiscard]] const std::string& CurrentTag() const { return FCurrentTag; }

    QToolButton* ToolButton1;
    QToolButton* ToolButton2;
    QListWidget* lbTags;
    TSourceEditor* synBefore;
    TSourceEditor* synAfter;
    QDialogButtonBox* ButtonPanel1;

private:
    void SaveCurrentTag();
    void WriteNames();
    [[nodiscard]] std::vector<std::string> Names() const;

    std::unique_ptr<TBigIniFile> TagStore;
    std::string FCurrentTag;
};
