/*
 * Hands out Scintilla indicators, markers and margins to the features attached to one editor, and
 * takes them back. Each attached entry keeps its feature together with the numbers it holds of
 * each kind. Take finds numbers in a kind's range that no entry holds, and Release clears what a
 * leaving feature drew so those numbers are free again. Notify, BeforePaint and AddContextActions
 * pass editor events to the features in the order they were attached.
 */
#include "editors/uEditorFeature.h"

#include "editors/uSourceEditor.h"
#include "platform/uErrorBoundary.h"

#include <QMenu>
#include <algorithm>

namespace {

// An inclusive range of numbers of one kind, with the words used in refusal messages.
struct TRange {
    int First;
    int Last;
    const char* Singular;
    const char* Plural;
};

// What features may take, by kind: the indicators Scintilla leaves to its container, the
// markers between the editor's own and the fold marks, and margins right of the editor's.
const TRange kRanges[] = {
    {QsciScintillaBase::INDIC_CONTAINER, QsciScintillaBase::INDIC_IME - 1, "indicator", "indicators"},
    {TSourceEditor::SavedChangeMarker + 1, QsciScintillaBase::SC_MARKNUM_FOLDEREND - 1, "marker", "markers"},
    {TSourceEditor::FoldMargin + 1, TSourceEditor::FoldMargin + 5, "margin", "margins"},
};

} // namespace

// The editor is the connection's context, and the destructor cuts the connection explicitly
// because this object can go before the editor.
TEditorFeatures::TEditorFeatures(TSourceEditor& editor) : FEditor(editor) {
    FChanges = QObject::connect(&editor.Document(), &TTextDocument::Changed, &editor,
                                Guarded([this](const TTextChange& change) { Notify(change); }));
}

TEditorFeatures::~TEditorFeatures() {
    QObject::disconnect(FChanges);
    // Removes from last to first; each feature is detached and cleared, and dropping the returned
    // pointer destroys it.
    while (!FFeatures.empty())
        Remove(*FFeatures.back().Feature);
}

void TEditorFeatures::AddFeature(std::unique_ptr<TEditorFeature> feature) {
    TEditorFeature& added = *feature;
    // The feature is listed before Attach runs, so that Take, called from inside Attach, finds it
    // as attached.
    FFeatures.push_back({std::move(feature), {}});
    try {
        added.Attach(FEditor);
    } catch (...) {
        // The entry is searched again instead of reusing an iterator, because Attach may have
        // added to FFeatures and moved its entries.
        const auto at = std::find_if(FFeatures.begin(), FFeatures.end(), [&](const TAttached& attached) {
            return attached.Feature.get() == &added;
        });
        // Clears and frees whatever the feature took before it failed; Detach is not called,
        // because the feature never finished attaching.
        Release(*at);
        FFeatures.erase(at);
        throw;
    }
}

std::unique_ptr<TEditorFeature> TEditorFeatures::Remove(const TEditorFeature& feature) {
    const auto at = std::find_if(FFeatures.begin(), FFeatures.end(), [&](const TAttached& attached) {
        return attached.Feature.get() == &feature;
    });
    if (at == FFeatures.end())
        return nullptr;
    // Detach runs while the feature still holds its numbers; only after it returns does Release
    // clear them.
    at->Feature->Detach();
    Release(*at);
    std::unique_ptr<TEditorFeature> removed = std::move(at->Feature);
    FFeatures.erase(at);
    return removed;
}

std::vector<int> TEditorFeatures::Take(const TEditorFeature& owner, TKind kind, int count) {
    const auto holder = std::find_if(FFeatures.begin(), FFeatures.end(), [&](const TAttached& attached) {
        return attached.Feature.get() == &owner;
    });
    // kRanges is indexed by TKind, so its rows must follow the enum's order: indicators, markers,
    // margins.
    const TRange& range = kRanges[kind];
    if (holder == FFeatures.end())
        throw TFeatureRefused(std::string("The editor gives ") + range.Plural +
                              " only to a feature attached to it.");
    // Collects the free numbers in rising order, so the lowest are handed out first. Example: if a
    // range ran from 3 to 6 with 4 held, free would be {3, 5, 6}, and a count of 2 would give {3,
    // 5}.
    std::vector<int> free;
    for (int number = range.First; number <= range.Last; ++number)
        if (std::none_of(FFeatures.begin(), FFeatures.end(), [&](const TAttached& attached) {
                return std::ranges::find(attached.Held[kind], number) != attached.Held[kind].end();
            }))
            free.push_back(number);
    // A negative count, or one larger than what is free, throws before anything is recorded, so a
    // refusal leaves the holder's numbers unchanged.
    if (count < 0 || size_t(count) > free.size())
        throw TFeatureRefused("The editor cannot give a feature " + std::to_string(count) + ' ' +
                              (count == 1 ? range.Singular : range.Plural) + ": " +
                              std::to_string(free.size()) + (free.size() == 1 ? " is" : " are") + " free.");
    free.resize(size_t(count));
    holder->Held[kind].insert(holder->Held[kind].end(), free.begin(), free.end());
    return free;
}

std::vector<int> TEditorFeatures::TakeIndicators(const TEditorFeature& owner, int count) {
    return Take(owner, Indicator, count);
}

int TEditorFeatures::TakeMarker(const TEditorFeature& owner) {
    return Take(owner, Marker, 1).front();
}

int TEditorFeatures::TakeMargin(const TEditorFeature& owner) {
    const int margin = Take(owner, Margin, 1).front();
    // Grows the margin count to cover the new margin; for example, margin 5 with 4 margins raises
    // the count to 6.
    if (FEditor.margins() <= margin)
        FEditor.setMargins(margin + 1);
    FEditor.setMarginType(margin, QsciScintilla::SymbolMargin);
    FEditor.setMarginWidth(margin, 0);
    FEditor.setMarginMarkerMask(margin, 0);
    FEditor.setMarginSensitivity(margin, false);
    return margin;
}

void TEditorFeatures::Release(TAttached& attached) {
    // The next holder starts from a clean slate.
    const long length = FEditor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    for (const int indicator : attached.Held[Indicator]) {
        FEditor.SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT,
                              static_cast<unsigned long>(indicator));
        FEditor.SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0UL, length);
    }
    for (const int marker : attached.Held[Marker])
        FEditor.markerDeleteAll(marker);
    for (const int margin : attached.Held[Margin]) {
        FEditor.setMarginWidth(margin, 0);
        FEditor.setMarginMarkerMask(margin, 0);
        FEditor.setMarginSensitivity(margin, false);
    }
    // Emptying the lists frees the numbers, since Take counts a number as taken only while some
    // entry lists it.
    for (std::vector<int>& held : attached.Held)
        held.clear();
}

void TEditorFeatures::Notify(const TTextChange& change) {
    // By index: a feature may add another while it hears the change.
    for (size_t i = 0; i < FFeatures.size(); ++i)
        FFeatures[i].Feature->TextChanged(change);
}

void TEditorFeatures::BeforePaint() {
    for (size_t i = 0; i < FFeatures.size(); ++i)
        FFeatures[i].Feature->BeforePaint();
}

void TEditorFeatures::AddContextActions(QMenu& menu, std::int64_t position) {
    for (size_t i = 0; i < FFeatures.size(); ++i) {
        const QList<QAction*> actions = FFeatures[i].Feature->ContextActions(position, &menu);
        // A feature with no entries adds no separator, so the menu gets no empty groups.
        if (actions.isEmpty())
            continue;
        menu.addSeparator();
        menu.addActions(actions);
    }
}
