#pragma once

#include "editors/core/uCssSpans.h"
#include "editors/uEditorFeature.h"

#include <optional>
#include <string_view>
#include <vector>

/// Colours the CSS inside style elements and style attributes of an editor coloured as
/// HTML, whose lexer has no CSS of its own. The pieces are drawn through text-colour
/// indicators laid over the lexer's styles, so the HTML lexer's work is never disturbed;
/// only the lines on screen are done, and only again after an edit or a scroll.
class TEmbeddedCss final : public TEditorFeature {
public:
    // The indicators it takes, one per kind of piece (TCssKind order).
    static constexpr int IndicatorCount = 6;

    /// What one colouring asks of the editor: the HTML lexer's styles from LexFrom to LexTo
    /// (nothing when they are equal), then the CSS colours of Start to End. Every position
    /// lies in the text, and LexFrom <= LexTo: the lexer is never asked to go backwards.
    struct TPass {
        long LexFrom = 0;
        long LexTo = 0;
        long Start = 0;
        long End = 0;
    };

    void Attach(TSourceEditor& editor) override;
    void Detach() override;
    void TextChanged(const TTextChange& change) override;
    /// Colours the lines on screen unless they are already done.
    void BeforePaint() override;

    /// The indicator that draws kind.
    [[nodiscard]] int Indicator(TCssKind kind) const { return FIndicators.at(size_t(kind)); }
    /// The pass BeforePaint would make now; none when the lines on screen are done or the
    /// feature is detached.
    [[nodiscard]] std::optional<TPass> NextPass() const;

private:
    void ColourRange(const TPass& pass);
    void ColourStyleElements(long start, long end, std::string_view text, long textStart);
    void ColourStyleAttributes(long start, long end, std::string_view text, long textStart);
    void Fill(long start, long end, long pieceStart, std::string_view css, bool declarations);
    [[nodiscard]] int StyleAt(long position) const;

    TSourceEditor* FEditor = nullptr;
    std::vector<int> FIndicators;
    bool FDirty = true;
    long FDoneStart = 0;
    long FDoneEnd = -1;
};
