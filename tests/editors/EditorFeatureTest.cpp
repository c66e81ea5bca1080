#include "QtPrinters.h"
#include "editors/uEditorFeature.h"
#include "editors/uEmbeddedCss.h"
#include "editors/uSourceEditor.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <Qsci/qscilexerhtml.h>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <vector>

void PrintTo(const TTextChange& change, std::ostream* os) {
    *os << '{' << change.Position << ", -" << change.Removed << ", +" << change.Inserted << '}';
}

namespace {

/// What a probe feature was given and heard; it outlives the probe.
struct TProbeLog {
    std::vector<int> Indicators;
    std::vector<int> Markers;
    std::vector<int> Margins;
    std::vector<TTextChange> Changes; // the ranges heard, without their revisions
    std::uint64_t LastRevision = 0;
    std::vector<std::int64_t> AskedAt;
    QStringList Triggered;
    bool Detached = false;
    bool Destroyed = false;
};

/// A feature that takes what it is told to, records what it hears and offers Entries.
class TProbe final : public TEditorFeature {
public:
    struct TWants {
        int Indicators = 0;
        int Markers = 0;
        int Margins = 0;
        QStringList Entries;
    };

    TProbe(std::shared_ptr<TProbeLog> log, TWants wants) : FLog(std::move(log)), FWants(std::move(wants)) {}
    ~TProbe() override { FLog->Destroyed = true; }

    void Attach(TSourceEditor& editor) override {
        for (int i = 0; i < FWants.Margins; ++i) {
            FLog->Margins.push_back(editor.Features().TakeMargin(*this));
            editor.setMarginWidth(FLog->Margins.back(), 10);
        }
        for (int i = 0; i < FWants.Markers; ++i)
            FLog->Markers.push_back(editor.Features().TakeMarker(*this));
        FLog->Indicators = editor.Features().TakeIndicators(*this, FWants.Indicators);
    }
    void Detach() override { FLog->Detached = true; }
    void TextChanged(const TTextChange& change) override {
        FLog->Changes.push_back({change.Position, change.Removed, change.Inserted});
        FLog->LastRevision = change.Revision;
    }
    QList<QAction*> ContextActions(std::int64_t position, QObject* owner) override {
        FLog->AskedAt.push_back(position);
        QList<QAction*> actions;
        for (const QString& entry : FWants.Entries) {
            auto* action = new QAction(entry, owner);
            QObject::connect(action, &QAction::triggered, [log = FLog, entry] { log->Triggered << entry; });
            actions << action;
        }
        return actions;
    }

private:
    std::shared_ptr<TProbeLog> FLog;
    TWants FWants;
};

class EditorFeatureTest : public ::testing::Test {
protected:
    TSourceEditor Editor;

    std::shared_ptr<TProbeLog> AddProbe(TProbe::TWants wants) {
        auto log = std::make_shared<TProbeLog>();
        Editor.Features().Add(std::make_unique<TProbe>(log, std::move(wants)));
        return log;
    }
    [[nodiscard]] long IndicatorAt(int indicator, long position) {
        return Editor.SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT,
                                    static_cast<unsigned long>(indicator), position);
    }
    /// The menu a context-menu event at point (in the viewport) or from the keyboard opens.
    QMenu* OpenContextMenu(QContextMenuEvent::Reason reason, QPoint point) {
        QContextMenuEvent event(reason, point, Editor.viewport()->mapToGlobal(point));
        QCoreApplication::sendEvent(Editor.viewport(), &event);
        const QList<QMenu*> menus = Editor.findChildren<QMenu*>();
        return menus.isEmpty() ? nullptr : menus.back();
    }
};

bool Disjoint(const std::vector<int>& a, const std::vector<int>& b) {
    return std::none_of(a.begin(), a.end(), [&](int n) { return std::ranges::find(b, n) != b.end(); });
}

} // namespace

// Two features never draw with the same indicator, marker or margin, and never with the editor's
// own; what a removed feature drew is wiped, and its numbers go to the next feature.
TEST_F(EditorFeatureTest, EachFeatureDrawsWithNumbersOfItsOwn) {
    Editor.SetHighlighter(new QsciLexerHTML(&Editor));
    Editor.setText("<p style=\"color: red\">x</p>");
    auto& css = Editor.Features().Add(std::make_unique<TEmbeddedCss>());
    const std::shared_ptr<TProbeLog> a = AddProbe({3, 2, 2, {}});
    const std::shared_ptr<TProbeLog> b = AddProbe({4, 1, 1, {}});

    std::vector<int> cssIndicators;
    for (int kind = 0; kind < TEmbeddedCss::IndicatorCount; ++kind)
        cssIndicators.push_back(css.Indicator(TCssKind(kind)));
    EXPECT_EQ(std::set<int>(cssIndicators.begin(), cssIndicators.end()).size(),
              size_t(TEmbeddedCss::IndicatorCount));
    EXPECT_TRUE(Disjoint(cssIndicators, a->Indicators));
    EXPECT_TRUE(Disjoint(cssIndicators, b->Indicators));
    EXPECT_TRUE(Disjoint(a->Indicators, b->Indicators));
    ASSERT_EQ(a->Indicators.size(), 3u);
    ASSERT_EQ(b->Indicators.size(), 4u);
    for (const auto& numbers : {cssIndicators, a->Indicators, b->Indicators})
        for (const int n : numbers) // the lexer's indicators stay the lexer's
            EXPECT_TRUE(n >= QsciScintillaBase::INDIC_CONTAINER && n < QsciScintillaBase::INDIC_IME) << n;

    EXPECT_TRUE(Disjoint(a->Markers, b->Markers));
    for (const auto& markers : {a->Markers, b->Markers})
        for (const int n : markers)
            EXPECT_TRUE(n > TSourceEditor::SavedChangeMarker &&
                        n < int(QsciScintillaBase::SC_MARKNUM_FOLDEREND))
                << n;
    EXPECT_TRUE(Disjoint(a->Margins, b->Margins));
    for (const auto& margins : {a->Margins, b->Margins})
        for (const int n : margins) {
            EXPECT_GT(n, TSourceEditor::FoldMargin);
            EXPECT_LT(n, Editor.margins());
        }
    EXPECT_EQ(Editor.marginWidth(TSourceEditor::ChangeBarMargin), 4); // the editor's own stay as they were

    // The CSS is coloured with the indicators it was given.
    Editor.resize(400, 200);
    Editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Editor));
    Editor.viewport()->repaint();
    const long color = Editor.text().indexOf("color");
    EXPECT_NE(IndicatorAt(css.Indicator(TCssKind::Property), color), 0);

    // A removed feature is told, its colours are gone, and its numbers are free again.
    std::unique_ptr<TEditorFeature> removed = Editor.Features().Remove(css);
    ASSERT_EQ(removed.get(), &css);
    EXPECT_EQ(Editor.Features().Find<TEmbeddedCss>(), nullptr);
    EXPECT_EQ(IndicatorAt(cssIndicators[size_t(TCssKind::Property)], color), 0);
    const std::shared_ptr<TProbeLog> c = AddProbe({TEmbeddedCss::IndicatorCount, 0, 0, {}});
    EXPECT_EQ(std::set<int>(c->Indicators.begin(), c->Indicators.end()),
              std::set<int>(cssIndicators.begin(), cssIndicators.end()));

    EXPECT_FALSE(a->Detached);
    Editor.Features().Remove(*Editor.Features().Find<TProbe>()).reset();
    EXPECT_TRUE(a->Detached);
    EXPECT_TRUE(a->Destroyed);
    EXPECT_FALSE(b->Detached);
}

// A feature asking for more than is free is refused by name and number; it is not attached, and
// what it had been given before is free again.
TEST_F(EditorFeatureTest, AFeatureAskingForMoreThanIsFreeIsRefused) {
    const struct {
        const char* Name;
        TProbe::TWants First;  // takes most of it
        TProbe::TWants Second; // takes a margin, then asks for too much
        const char* Refusal;
    } cases[] = {
        {"indicators",
         {20, 0, 0, {}},
         {5, 0, 1, {}},
         "The editor cannot give a feature 5 indicators: 4 are free."},
        {"markers", {0, 21, 0, {}}, {0, 1, 1, {}}, "The editor cannot give a feature 1 marker: 0 are free."},
        {"margins", {0, 0, 4, {}}, {0, 0, 2, {}}, "The editor cannot give a feature 1 margin: 0 are free."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSourceEditor editor;
        auto first = std::make_shared<TProbeLog>();
        editor.Features().Add(std::make_unique<TProbe>(first, c.First));
        auto second = std::make_shared<TProbeLog>();
        try {
            editor.Features().Add(std::make_unique<TProbe>(second, c.Second));
            ADD_FAILURE() << "not refused";
        } catch (const TFeatureRefused& refusal) {
            EXPECT_STREQ(refusal.what(), c.Refusal);
        }
        EXPECT_TRUE(second->Destroyed);
        ASSERT_EQ(second->Margins.size(), 1u);
        EXPECT_EQ(editor.marginWidth(second->Margins.front()), 0); // no empty gutter left behind

        // The refused feature hears nothing more, and its margin goes to the next feature.
        editor.setText("x");
        EXPECT_TRUE(second->Changes.empty());
        EXPECT_FALSE(first->Changes.empty());
        auto third = std::make_shared<TProbeLog>();
        editor.Features().Add(std::make_unique<TProbe>(third, TProbe::TWants{0, 0, 1, {}}));
        EXPECT_EQ(third->Margins, second->Margins);
    }
}

// Every feature hears each change of the text with its range in bytes; a replacement is a removal,
// then an insertion.
TEST_F(EditorFeatureTest, FeaturesHearEachChangeWithItsRange) {
    const struct {
        const char* Name;
        std::function<void(TSourceEditor&)> Edit;
        std::vector<TTextChange> Heard;
    } cases[] = {
        {"insert",
         [](TSourceEditor& e) { e.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 2UL, "XY"); },
         {{2, 0, 2}}},
        {"delete",
         [](TSourceEditor& e) { e.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, 1UL, 3L); },
         {{1, 3, 0}}},
        {"replace by a two-byte character",
         [](TSourceEditor& e) {
             e.SendScintilla(QsciScintillaBase::SCI_SETSEL, 1UL, 4L);
             e.ReplaceSelection(QStringLiteral("\u00e9"));
         },
         {{1, 3, 0}, {1, 0, 2}}},
        {"typed",
         [](TSourceEditor& e) {
             e.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 7UL);
             QTest::keyClicks(&e, "z");
         },
         {{7, 0, 1}}},
        {"undone",
         [](TSourceEditor& e) {
             e.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0UL, "123");
             e.undo();
         },
         {{0, 0, 3}, {0, 3, 0}}},
        {"loaded", [](TSourceEditor& e) { e.LoadDocument("x\ny"); }, {{0, 8, 0}, {0, 0, 4}}},
    };
    const std::shared_ptr<TProbeLog> a = AddProbe({});
    const std::shared_ptr<TProbeLog> b = AddProbe({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Editor.setText("abc\r\ndef");
        a->Changes.clear();
        b->Changes.clear();
        c.Edit(Editor);
        EXPECT_EQ(a->Changes, c.Heard);
        EXPECT_EQ(b->Changes, c.Heard);
        // What the features hear is the editor's document, already at the new revision.
        EXPECT_EQ(a->LastRevision, Editor.Document().Revision());
    }
}

// The context menu holds the editor's own entries, then those of each feature that offers any at
// the position clicked (or the caret's, from the keyboard); an entry runs what its feature said.
TEST_F(EditorFeatureTest, TheContextMenuShowsTheEntriesFeaturesOffer) {
    const std::shared_ptr<TProbeLog> a = AddProbe({0, 0, 0, {"Alpha"}});
    const std::shared_ptr<TProbeLog> none = AddProbe({});
    const std::shared_ptr<TProbeLog> b = AddProbe({0, 0, 0, {"Beta 1", "Beta 2"}});
    Editor.setText("hello world");
    Editor.resize(400, 200);
    Editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Editor));
    const QPoint atWorld(int(Editor.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, 6L)) + 1,
                         int(Editor.SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, 6L)) + 2);

    QMenu* menu = OpenContextMenu(QContextMenuEvent::Mouse, atWorld);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(a->AskedAt, std::vector<std::int64_t>{6});
    EXPECT_EQ(none->AskedAt, std::vector<std::int64_t>{6});
    EXPECT_EQ(b->AskedAt, std::vector<std::int64_t>{6});
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    ASSERT_GE(texts.size(), 6);
    EXPECT_FALSE(texts.front() == QStringLiteral("-") || texts.front().isEmpty()); // the editor's own first
    EXPECT_EQ(texts.mid(texts.size() - 5), QStringList({"-", "Alpha", "-", "Beta 1", "Beta 2"}));
    menu->actions().back()->trigger();
    EXPECT_EQ(b->Triggered, QStringList{"Beta 2"});
    EXPECT_TRUE(a->Triggered.isEmpty());
    const QPointer<QAction> offered = menu->actions().back();
    menu->close();
    delete menu;
    EXPECT_TRUE(offered.isNull()); // the entries go with their menu

    Editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 2UL);
    menu = OpenContextMenu(QContextMenuEvent::Keyboard, QPoint(0, 0));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(a->AskedAt.back(), 2);
    delete menu;
}
