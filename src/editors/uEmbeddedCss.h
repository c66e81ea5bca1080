#pragma once

#include <QObject>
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

    explicit TEmbeddedCss(QsciScintilla* editor);

    /// Colours the lines on screen unless they are already done; called before each paint.
    void Update();

private:
    void ColourRange(long start, long end);
    void ColourStyleElements(long start, long end, std::string_view text, long textStart);
    void ColourStyleAttributes(long start, long end, std::string_view text, long textStart);
    void Fill(long start, long end, long pieceStart, std::string_view css, bool declarations);
    [[nodiscard]] int StyleAt(long position) const;

    QsciScintilla* FEditor;
    bool FDirty = true;
    long FDoneStart = 0;
    long FDoneEnd = -1;
};
