/*
 * Connects a source editor's character-added and completion-chosen notifications to Scintilla's
 * completion list. As each ASCII character is typed, CharAdded decides whether a list may open at
 * the caret, asks the context source afresh for the language and sources, and then does one of
 * three things: completes an end tag at once, inserts the end tag after a ">" when the close-tags
 * option allows, or shows a list through Show. Show keeps the completion it was given in FShown,
 * and Completed later reads FShown to decide whether to add `=""` or ": " and open the next list.
 * Attach must come before any of this, because Caret, Insert and Show use FEditor without checking
 * it. Detach cuts the connections and closes any list still open.
 */
#include "editors/uCompletionFeature.h"

#include "editors/core/uTextDocument.h"
#include "editors/uEditorHost.h"
#include "editors/uSourceEditor.h"
#include "platform/uErrorBoundary.h"
#include "project/core/uProjectFile.h"
#include "project/core/uWorkspace.h"
#include "publish/core/uTags.h"
#include "storage/uBigIni.h"

#include <QAction>
#include <QFileInfo>

namespace {

// Items are joined with this character, and Show tells Scintilla to use the same separator, so the
// two must agree.
constexpr char kSeparator = '\n';
const char* const kOptionSection = "Editor";
const char* const kCloseTagsKey = "CloseTags";

// Scintilla message parameters go through as unsigned long, so positions and flags are cast to
// that type here.
unsigned long U(std::int64_t value) {
    return static_cast<unsigned long>(value);
}

// The characters of a name being typed: ASCII letters, digits, hyphen and underscore. An open list
// keeps filtering while these are typed, and the first of them after a non-word character may open
// a list.
bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The characters after which a list may open: they start a name, a value or a path.
bool Opens(char c) {
    return c == '<' || c == '/' || c == ' ' || c == '\t' || c == '"' || c == '\'' || c == '=' || c == '#' ||
           c == ':' || c == '!' || c == '(' || c == ',' || c == '{' || c == ';';
}

// A case-insensitive ".css" suffix selects CSS completion in NewCompletion, whichever editor frame
// asks.
bool IsStyleSheet(const QString& path) {
    return path.endsWith(QLatin1String(".css"), Qt::CaseInsensitive);
}

} // namespace

// Read anew on each call, so a toggle from the context action takes effect at the next ">". A
// missing key reads as on.
bool CloseTagsOption(const std::string& configFile) {
    TBigIniFile config(configFile); // ini: the per-user settings file
    return config.ReadBool(kOptionSection, kCloseTagsKey, true);
}

void SetCloseTagsOption(const std::string& configFile, bool on) {
    TBigIniFile config(configFile); // ini: the per-user settings file
    config.WriteBool(kOptionSection, kCloseTagsKey, on);
    // Written out at once, because CloseTagsOption opens the file again for every read.
    config.UpdateFile();
}

TCompletionFeature::TCompletionFeature(TContextSource context) : FContext(std::move(context)) {}

void TCompletionFeature::Attach(TSourceEditor& editor) {
    (void)TCompletionData::BuiltIn(); // read once now rather than when the first list opens
    FEditor = &editor;
    // Kept so that Detach disconnects exactly these two connections and leaves the editor's other
    // connections alone.
    FConnections = {
        connect(&editor, &QsciScintillaBase::SCN_CHARADDED, this,
                Guarded(this, &TCompletionFeature::CharAdded)),
        connect(&editor, qOverload<const char*, int, int, int>(&QsciScintillaBase::SCN_AUTOCCOMPLETED), this,
                Guarded([this](const char* selection, int position, int, int) {
                    Completed(selection, position);
                })),
    };
}

void TCompletionFeature::Detach() {
    for (const QMetaObject::Connection& connection : FConnections)
        disconnect(connection);
    FConnections.clear();
    // Closes a list that may still be open, so that no list stays on screen once the handlers are
    // gone.
    if (FEditor)
        FEditor->SendScintilla(QsciScintillaBase::SCI_AUTOCCANCEL);
    FEditor = nullptr;
}

QList<QAction*> TCompletionFeature::ContextActions(std::int64_t, QObject* owner) {
    const TContext context = FContext();
    // Only HTML with a settings file gets the action. Without a file the option counts as always
    // on (see CharAdded), so there is nothing to toggle.
    if (context.Language != TCompletionLanguage::Html || context.ConfigFile.empty())
        return {};
    auto* action = new QAction(QStringLiteral("Close Tags Automatically"), owner);
    action->setObjectName(QStringLiteral("actCloseTags"));
    action->setCheckable(true);
    action->setChecked(CloseTagsOption(context.ConfigFile));
    // Captured by value, so the handler does not depend on this call's context after it returns.
    const std::string configFile = context.ConfigFile;
    connect(action, &QAction::toggled, owner,
            Guarded([configFile](bool on) { SetCloseTagsOption(configFile, on); }));
    return {action};
}

std::int64_t TCompletionFeature::Caret() const {
    // A byte position in the Scintilla document, the same unit as the completion's Start.
    return FEditor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
}

void TCompletionFeature::Insert(std::int64_t position, const std::string& text) {
    FEditor->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, U(position), text.c_str());
}

bool TCompletionFeature::ShowList() {
    if (!FEditor)
        return false;
    // The context is fetched now, so the language and sources match the document at this moment.
    const TContext context = FContext();
    return Show(CompletionAt(FEditor->Document().Text(), Caret(), context.Language, context.Sources));
}

bool TCompletionFeature::Show(TCompletion completion) {
    // An empty completion leaves FShown as it was, so LastList still reports the previous list.
    if (completion.Items.empty())
        return false;
    FShown = std::move(completion);
    const std::int64_t caret = Caret();
    std::string list;
    for (const std::string& item : FShown.Items) {
        if (!list.empty())
            list += kSeparator;
        list += item;
    }
    using B = QsciScintillaBase;
    // All options are set before each show. The list matches without regard to case, Scintilla
    // sorts it, it hides when nothing matches, it never picks a lone item by itself, it leaves the
    // rest of the word in place, it closes when the caret moves back before its start, and no
    // character stops it.
    FEditor->SendScintilla(B::SCI_AUTOCSETSEPARATOR, U(kSeparator));
    FEditor->SendScintilla(B::SCI_AUTOCSETIGNORECASE, 1UL);
    FEditor->SendScintilla(B::SCI_AUTOCSETCASEINSENSITIVEBEHAVIOUR,
                           U(B::SC_CASEINSENSITIVEBEHAVIOUR_IGNORECASE));
    FEditor->SendScintilla(B::SCI_AUTOCSETORDER, U(B::SC_ORDER_PERFORMSORT));
    FEditor->SendScintilla(B::SCI_AUTOCSETAUTOHIDE, 1UL);
    FEditor->SendScintilla(B::SCI_AUTOCSETCHOOSESINGLE, 0UL);
    FEditor->SendScintilla(B::SCI_AUTOCSETDROPRESTOFWORD, 0UL);
    FEditor->SendScintilla(B::SCI_AUTOCSETCANCELATSTART, 1UL);
    FEditor->SendScintilla(B::SCI_AUTOCSTOPS, 0UL, "");
    // The length already typed is caret minus Start. For example, with Start 10 and caret 12, the
    // two typed bytes filter the list and are replaced when an item is chosen.
    FEditor->SendScintilla(B::SCI_AUTOCSHOW, U(caret - FShown.Start), list.c_str());
    return true;
}

void TCompletionFeature::CharAdded(int ch) {
    // Only ASCII characters are handled, so a multi-byte character never opens or cancels a list
    // here.
    if (!FEditor || ch <= 0 || ch > 127)
        return;
    if (FEditor->SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE)) {
        // An open list follows the typing of a name itself; anything else ends the name.
        if (IsWordChar(char(ch)) || (ch == '.' && FShown.Kind == TCompletionKind::Path))
            return;
        FEditor->SendScintilla(QsciScintillaBase::SCI_AUTOCCANCEL);
    }
    const std::int64_t caret = Caret();
    const std::string_view text = FEditor->Document().Text();
    // Nothing happens unless the byte just before the caret is the character just added. This
    // check also keeps the index below, at caret minus 2, inside text.
    if (caret < 1 || caret > std::int64_t(text.size()) || text[size_t(caret - 1)] != char(ch))
        return;
    // Only where a name, a value or a path may start: typing on inside a word costs nothing.
    const bool wordStart = IsWordChar(char(ch)) && (caret < 2 || !IsWordChar(text[size_t(caret - 2)]));
    // ">" passes this test although it neither opens nor starts a name, because it is the key that
    // closes tags.
    if (!Opens(char(ch)) && !wordStart && ch != '>')
        return;
    const TContext context = FContext();
    if (ch == '>') {
        // With an empty ConfigFile the option counts as on. When the text after the caret already
        // begins with the end tag, nothing is inserted, so typing the ">" of an already closed tag
        // does not double its end tag.
        if (context.Language != TCompletionLanguage::Html ||
            (!context.ConfigFile.empty() && !CloseTagsOption(context.ConfigFile)))
            return;
        if (const std::optional<std::string> endTag = EndTagFor(text, caret))
            if (!text.substr(size_t(caret)).starts_with(*endTag))
                Insert(caret, *endTag);
        return;
    }
    TCompletion completion = CompletionAt(text, caret, context.Language, context.Sources);
    if (completion.Kind == TCompletionKind::EndTag && completion.Prefix.empty()) {
        // "</" is completed at once, the caret after the end tag.
        const std::string rest = completion.Items.front() + ">";
        Insert(caret, rest);
        // Inserting at the caret leaves the caret in front of the new text, so it is moved to the
        // end of that text.
        FEditor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, U(caret + std::int64_t(rest.size())));
        // Recorded although no list was shown, so LastList reports the end-tag completion.
        FShown = completion;
        return;
    }
    // A list opens only when at most one character of the name has been typed. For example, after
    // "<d" the caret is one past Start and the list opens; deeper inside a longer name it does not
    // reopen.
    if (caret - completion.Start <= 1)
        Show(std::move(completion));
}

void TCompletionFeature::Completed(const char* selection, int position) {
    if (!FEditor || !selection)
        return;
    const std::string chosen(selection);
    // position is where the chosen text begins, so "href" inserted at 5 ends at 9. If the caret
    // sits anywhere else, the choice is left as inserted.
    const std::int64_t end = position + std::int64_t(chosen.size());
    if (Caret() != end)
        return;
    switch (FShown.Kind) {
    case TCompletionKind::AttributeName:
        // name="" with the caret between the quotes, and the attribute's values.
        Insert(end, "=\"\"");
        // After `=""` is inserted at end 9, the quotes sit at 10 and 11, and the caret goes to 11,
        // between them.
        FEditor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, U(end + 2));
        ShowList();
        break;
    case TCompletionKind::CssProperty:
        Insert(end, ": ");
        // The caret goes after the inserted colon and space, where the property's value starts.
        FEditor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, U(end + 2));
        ShowList();
        break;
    case TCompletionKind::Path:
        if (chosen.ends_with('/'))
            ShowList(); // on into the folder
        break;
    default:
        break;
    }
}

// The lambda holds host and document by reference, so both must outlive the returned feature. A
// fresh context is built on every call: CSS for a .css path, otherwise HTML for the page editor
// and Plain for the script editor.
std::unique_ptr<TCompletionFeature> NewCompletion(TEditorHost& host, const TTextDocument& document,
                                                  bool page) {
    return std::make_unique<TCompletionFeature>([&host, &document, page] {
        TCompletionFeature::TContext context;
        const QString& path = document.Path();
        context.Language = IsStyleSheet(path)
                               ? TCompletionLanguage::Css
                               : (page ? TCompletionLanguage::Html : TCompletionLanguage::Plain);
        const std::string configFile = host.Profile().ConfigFile;
        context.ConfigFile = configFile;
        // Asked on this thread while the list is worked out, so the session's settings are current.
        context.Sources.Placeholders = [&host, configFile] {
            return TTagContext(host.Session().Settings(), configFile).TokenList();
        };
        // PageFolder is set only when the document has a path.
        if (!path.isEmpty())
            context.Sources.PageFolder = QFileInfo(path).absolutePath().toStdString();
        // SourceRoot is set only when a project file is loaded.
        if (!host.ProjectFile().empty())
            context.Sources.SourceRoot = host.Session().Settings().SourceRoot();
        return context;
    });
}
