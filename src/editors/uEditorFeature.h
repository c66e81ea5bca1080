#pragma once

#include "editors/core/uTextDocument.h"

#include <QList>
#include <QObject>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class QAction;
class QMenu;
class TSourceEditor;

/// Something an editor does beyond editing (CSS colours, completion, problem marks,
/// spelling). It draws only with the indicators, markers and margins the editor hands it,
/// so two features never clash, and it hears the editor through these calls alone.
class TEditorFeature {
public:
    virtual ~TEditorFeature() = default;

    /// The feature now belongs to editor; it takes what it draws with from editor.Features().
    virtual void Attach(TSourceEditor& editor) = 0;
    /// The feature leaves the editor; what it drew with is cleared and taken back afterwards.
    virtual void Detach() {}
    /// The editor's document changed, in bytes; a replacement arrives as a removal, then an
    /// insertion at the same position.
    virtual void TextChanged(const TTextChange& /*change*/) {}
    /// The editor is about to paint its lines: the last moment to draw what shows on screen.
    virtual void BeforePaint() {}
    /// The entries the feature offers in the context menu opened at position. Actions made for
    /// this menu are made children of owner, which goes when the menu goes; their handlers are
    /// connected through Guarded, as every handler is.
    virtual QList<QAction*> ContextActions(std::int64_t /*position*/, QObject* /*owner*/) { return {}; }
};

/// An editor refused a feature what it asked for; the feature is not attached.
class TFeatureRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The features attached to one editor, and the indicators, markers and margins each holds.
class TEditorFeatures {
public:
    explicit TEditorFeatures(TSourceEditor& editor);
    ~TEditorFeatures();
    TEditorFeatures(const TEditorFeatures&) = delete;
    TEditorFeatures& operator=(const TEditorFeatures&) = delete;

    /// Attaches feature; the editor owns it from now on. Should it ask for more than is free,
    /// what it was given is taken back, it is dropped and TFeatureRefused is thrown.
    template <class T> T& Add(std::unique_ptr<T> feature) {
        T& added = *feature;
        AddFeature(std::move(feature));
        return added;
    }
    /// Detaches feature and hands it back; what it drew with is cleared and free again.
    std::unique_ptr<TEditorFeature> Remove(const TEditorFeature& feature);
    /// The attached feature of type T, or nullptr.
    template <class T> [[nodiscard]] T* Find() const {
        for (const TAttached& attached : FFeatures)
            if (auto* found = dynamic_cast<T*>(attached.Feature.get()))
                return found;
        return nullptr;
    }

    /// For an attached feature: count Scintilla indicators of its own. Throws TFeatureRefused
    /// when fewer are free.
    [[nodiscard]] std::vector<int> TakeIndicators(const TEditorFeature& owner, int count);
    /// For an attached feature: a marker number of its own, not yet defined.
    [[nodiscard]] int TakeMarker(const TEditorFeature& owner);
    /// For an attached feature: a gutter margin of its own, right of the editor's, of width 0
    /// and showing no markers until the feature sets it up.
    [[nodiscard]] int TakeMargin(const TEditorFeature& owner);

    /// For the editor: before each paint.
    void BeforePaint();
    /// For the editor: adds each feature's entries for position to menu, each group after a
    /// separator.
    void AddContextActions(QMenu& menu, std::int64_t position);

private:
    enum TKind { Indicator, Marker, Margin, KindCount };
    struct TAttached {
        std::unique_ptr<TEditorFeature> Feature;
        std::vector<int> Held[KindCount];
    };

    void AddFeature(std::unique_ptr<TEditorFeature> feature);
    std::vector<int> Take(const TEditorFeature& owner, TKind kind, int count);
    void Release(TAttached& attached);
    void Notify(const TTextChange& change);

    TSourceEditor& FEditor;
    std::vector<TAttached> FFeatures;
    QMetaObject::Connection FChanges;
};
