/*
 * Keeps squiggly underlines on the words a speller rejects in one source editor, and offers fixes
 * for them in the context menu. Attach takes an indicator, styles it and starts a debounce whose
 * Due signal calls CheckNow. TextChanged only touches that debounce. CheckNow checks a snapshot of
 * the text on its own job runner and hands the words back to Show, which draws them and keeps them
 * for WordAt and ContextActions. Detach stops the debounce and runner before it drops the editor,
 * so no check or result reaches it afterwards.
 */
#include "editors/uSpellingMarks.h"

#include "editors/core/uDebounce.h"
#include "editors/uSourceEditor.h"
#include "platform/uErrorBoundary.h"
#include "platform/uJobRunner.h"

#include <QAction>
#include <map>
#include <mutex>

TSpellingMarks::TSpellingMarks(std::shared_ptr<TSpeller> speller,
                               std::function<std::vector<std::string>()> languages)
    : FSpeller(std::move(speller)), FLanguages(std::move(languages)) {}

// Detach returns at once when the marks were never attached, so destroying an unattached instance
// is harmless.
TSpellingMarks::~TSpellingMarks() {
    Detach();
}

// One speller per profile directory, kept by weak pointers: editors on the same profile share it
// while any of them holds it, and a new one is made once all have let it go. Entries are replaced
// when expired but never erased.
std::shared_ptr<TSpeller> TSpellingMarks::SharedSpeller(const std::string& profileDir) {
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<TSpeller>> spellers;
    const std::lock_guard lock(mutex);
    std::shared_ptr<TSpeller> speller = spellers[profileDir].lock();
    if (!speller) {
        speller = std::make_shared<TSpeller>(
            "/usr/share/hunspell/", profileDir.empty() ? std::string() : profileDir + "Dictionary.txt");
        spellers[profileDir] = speller;
    }
    return speller;
}

void TSpellingMarks::Attach(TSourceEditor& editor) {
    // Takes one indicator number from the editor's features; Indicator() reads its first entry, so
    // Attach must come before any call to it.
    FIndicators = editor.Features().TakeIndicators(*this, 1);
    FEditor = &editor;
    const auto indicator = static_cast<unsigned long>(Indicator());
    editor.SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, indicator,
                         long(QsciScintillaBase::INDIC_SQUIGGLELOW));
    editor.SendScintilla(QsciScintillaBase::SCI_INDICSETFORE, indicator,
                         long(0xC0 | (0x1C << 8) | (0x28 << 16)));
    editor.SendScintilla(QsciScintillaBase::SCI_INDICSETUNDER, indicator, 1L);
    FDebounce = std::make_unique<TDebounce>(IdleMs, LongestMs);
    FRunner = std::make_unique<TJobRunner>();
    // The editor is the connection's context, so the connection also goes when the editor is
    // destroyed; Guarded keeps a speller error from escaping the timer's signal.
    FDue = QObject::connect(FDebounce.get(), &TDebounce::Due, &editor, Guarded([this] { CheckNow(); }));
    // Schedules a first check, so a page that is only opened, not typed in, is still marked.
    FDebounce->Touch();
}

void TSpellingMarks::Detach() {
    if (!FEditor)
        return;
    // Disconnected first, so the debounce cannot start a new check while the runner is torn down.
    QObject::disconnect(FDue);
    FRunner.reset(); // cancels and waits; no result arrives after this
    FDebounce.reset();
    FEditor = nullptr;
    FIndicators.clear();
    FWords.clear();
}

void TSpellingMarks::TextChanged(const TTextChange&) {
    if (FDebounce)
        FDebounce->Touch();
}

void TSpellingMarks::CheckNow() {
    if (!FEditor)
        return;
    // A newer check replaces the one running, whose results would be for older text.
    FRunner->Cancel();
    const TTextSnapshot snapshot = FEditor->Document().Snapshot();
    FRunner->Start(
        [this, snapshot, speller = FSpeller,
         languages = FLanguages ? FLanguages() : std::vector<std::string>{}](TJobControl& control) {
            std::vector<std::string> order;
            // A language declared by the page goes before the configured ones when the dictionary
            // is chosen.
            if (std::string lang = PageLanguage(snapshot.Text()); !lang.empty())
                order.push_back(std::move(lang));
            order.insert(order.end(), languages.begin(), languages.end());
            std::string dictionary = speller->Dictionary(order);
            std::vector<TPageWord> words =
                speller->Misspelt(snapshot.Text(), languages, [&control] { return control.Cancelled(); });
            if (control.Cancelled())
                return;
            const std::uint64_t revision = snapshot.Revision();
            control.Deliver(
                [this, revision, words = std::move(words), dictionary = std::move(dictionary)]() mutable {
                    // Positions are only valid for the text they were found in; a result for an
                    // older revision is dropped and a newer check brings the current one.
                    if (FEditor && FEditor->Document().Revision() == revision)
                        Show(std::move(words), std::move(dictionary));
                });
        });
}

void TSpellingMarks::Show(std::vector<TPageWord> words, std::string dictionary) {
    const long length = FEditor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    FEditor->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT,
                           static_cast<unsigned long>(Indicator()));
    // Clears the whole document first, so words no longer misspelt lose their underline.
    FEditor->SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0UL, length);
    for (const TPageWord& word : words)
        if (word.Position + word.Length <= length)
            FEditor->SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE,
                                   static_cast<unsigned long>(word.Position), long(word.Length));
    FWords = std::move(words);
    // Kept with the words so that suggestions come from the dictionary the words were found with.
    FDictionary = std::move(dictionary);
}

const TPageWord* TSpellingMarks::WordAt(std::int64_t position) const {
    for (const TPageWord& word : FWords)
        if (position >= word.Position && position <= word.Position + word.Length)
            return &word;
    return nullptr;
}

QList<QAction*> TSpellingMarks::ContextActions(std::int64_t position, QObject* owner) {
    const TPageWord* found = FEditor ? WordAt(position) : nullptr;
    if (!found)
        return {};
    // Copied, because a later Show replaces FWords before a menu action may be triggered.
    const TPageWord word = *found;
    QList<QAction*> actions;
    for (const std::string& suggestion : FSpeller->Suggest(FDictionary, word.Word)) {
        auto* action = new QAction(QString::fromStdString(suggestion), owner);
        QObject::connect(
            action, &QAction::triggered, owner, Guarded([this, word, suggestion] {
                // Only while the word is still there as it was found.
                if (!FEditor || FEditor->bytes(int(word.Position), int(word.Position + word.Length))
                                        .left(qsizetype(word.Length))
                                        .toStdString() != word.Word)
                    return;
                FEditor->SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE,
                                       static_cast<unsigned long>(word.Position),
                                       long(word.Position + word.Length));
                FEditor->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET,
                                       static_cast<unsigned long>(suggestion.size()), suggestion.c_str());
            }));
        actions.append(action);
    }
    auto* add = new QAction(QStringLiteral("Add to Dictionary"), owner);
    QObject::connect(add, &QAction::triggered, owner, Guarded([this, word] {
                         FSpeller->AddUserWord(word.Word);
                         // Checks again at once, so the added word loses its underline without
                         // waiting for typing.
                         CheckNow();
                     }));
    auto* ignore = new QAction(QStringLiteral("Ignore"), owner);
    QObject::connect(ignore, &QAction::triggered, owner, Guarded([this, word] {
                         FSpeller->Ignore(word.Word);
                         CheckNow();
                     }));
    actions << add << ignore;
    return actions;
}
