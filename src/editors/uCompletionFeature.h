#pragma once

#include "editors/core/uCompletion.h"
#include "editors/uEditorFeature.h"

#include <QObject>
#include <functional>
#include <memory>
#include <string>

class TEditorHost;
class TTextDocument;

/// The user's option that typing the ">" of a start tag puts its end tag after the caret: kept in
/// the settings file (section "Editor", key "CloseTags"), on unless set off.
[[nodiscard]] bool CloseTagsOption(const std::string& configFile);
void SetCloseTagsOption(const std::string& configFile, bool on);

/// Completion in an editor: as characters are typed it opens Scintilla's completion list with
/// what fits the caret (element and attribute names, fixed values, CSS properties and keywords,
/// placeholders, file names), completes "</" with the innermost open element and, with the
/// option on, closes a start tag as its ">" is typed. The list takes only the keys Scintilla
/// gives it (arrows, Enter, Tab, Escape); every other key goes where it always goes.
class TCompletionFeature final : public QObject, public TEditorFeature {
    Q_OBJECT
public:
    /// What a list is made from, asked afresh whenever one may open.
    struct TContext {
        TCompletionLanguage Language = TCompletionLanguage::Plain;
        TCompletionSources Sources;
        std::string ConfigFile; // the settings file with the close-tags option; "" : always on
    };
    using TContextSource = std::function<TContext()>;

    explicit TCompletionFeature(TContextSource context);

    void Attach(TSourceEditor& editor) override;
    void Detach() override;
    /// "Close Tags Automatically" in a page, checked while the option is on.
    QList<QAction*> ContextActions(std::int64_t position, QObject* owner) override;

    /// Opens the list for the caret; false when nothing fits it.
    bool ShowList();
    /// The list last opened.
    [[nodiscard]] const TCompletion& LastList() const { return FShown; }

private:
    bool Show(TCompletion completion);
    void CharAdded(int ch);
    void Completed(const char* selection, int position);
    [[nodiscard]] std::int64_t Caret() const;
    void Insert(std::int64_t position, const std::string& text);

    TContextSource FContext;
    TSourceEditor* FEditor = nullptr;
    TCompletion FShown;
    QList<QMetaObject::Connection> FConnections;
};

/// The completion of an editor frame: page is true for the page editor (HTML, or CSS for a style
/// sheet), false for the script editor (CSS for a style sheet, placeholders in any file).
[[nodiscard]] std::unique_ptr<TCompletionFeature> NewCompletion(TEditorHost& host,
                                                                const TTextDocument& document, bool page);
