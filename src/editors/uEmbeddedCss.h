#pragma once

#include <QObject>
#include <optional>
#include <string_view>

class QsciScintilla;

/// Colours the CSS inside style elements and style attributes of an editor coloured as
/// HTML, whose lexer has no CSS of its own. The pieces are drawn through text-colour
/// indicators laid over the lexer's styles, so the HTML lexer's work is never disturbed;
/// only the lines on screen are done, and only again after an edit or a scroll.
class TEmbeddedCss : public QObject {
    Q_OBJECT
public:
    // The indicators used, one per kind of piece (TCssKind order).
    static constexpr int FirstIndicator = 20;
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

    explicit TEmbeddedCss(QsciScintilla* editor);

    /// Colours the lines on screen unless they are already done; called before each paint.
    void Update();
    /// The pass Update would make now; none when the lines on screen are done.
    [[nodiscard]] std::optional<TPass> NextPass() const;

private:
    void ColourRange(const TPass& pass);
    void ColourStyleElements(long start, long end, std::string_view text, long textStart);
    void ColourStyleAttributes(long start, long end, std::string_view text, long textStart);
    void Fill(long start, long end, long pieceStart, std::string_view css, bool declarations);
    [[nodiscard]] int StyleAt(long position) const;

    QsciScintilla* FEditor;
    bool FDirty = true;
    long FDoneStart = 0;
    long FDoneEnd = -1;
};
