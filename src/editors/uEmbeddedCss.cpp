/*
 * Colours CSS embedded in HTML, both inside style elements and in style attributes, using
 * text-foreground indicators in the colours of QScintilla's CSS lexer. Edits only mark the feature
 * dirty. Just before a paint, NextPass works out the visible character range and returns a pass
 * when the feature is dirty or the screen has left the range last coloured. ColourRange then has
 * the HTML lexer style up to the screen's end, clears the indicators there and fills them anew.
 * The HTML styles tell real tags and attributes apart from text in comments, scripts and strings,
 * and CssSpans splits the CSS itself.
 */
#include "editors/uEmbeddedCss.h"

#include "editors/core/uCssChars.h"
#include "editors/uSourceEditor.h"

#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerhtml.h>
#include <algorithm>

namespace {

// How far above the screen a style element's opening tag is looked for.
constexpr long kLookBack = 1 << 20;

// Packs a colour with red in the low byte; for example, (255, 128, 0) gives 0x0080FF.
long ScintillaColour(const QColor& colour) {
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

/// True when text at i holds word in any letter case.
bool HasWordAt(std::string_view text, size_t i, std::string_view word) {
    // Only the text is folded to lower case, and only ASCII letters, so word must be given in
    // lower case; "STYLE" in the text matches "style".
    if (i + word.size() > text.size())
        return false;
    for (size_t k = 0; k < word.size(); ++k) {
        char c = text[i + k];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != word[k])
            return false;
    }
    return true;
}

} // namespace

void TEmbeddedCss::Attach(TSourceEditor& editor) {
    // Taken first: if too few indicators are free this throws, and FEditor stays unset.
    FIndicators = editor.Features().TakeIndicators(*this, IndicatorCount);
    FEditor = &editor;
    // Set dirty so the first paint colours the screen whatever the remembered done range holds.
    FDirty = true;
    // The colours of QScintilla's own CSS lexer, one per kind of piece.
    const QsciLexerCSS css;
    const int styles[IndicatorCount] = {QsciLexerCSS::Tag,    QsciLexerCSS::CSS1Property,
                                        QsciLexerCSS::Value,  QsciLexerCSS::Comment,
                                        QsciLexerCSS::AtRule, QsciLexerCSS::DoubleQuotedString};
    for (int kind = 0; kind < IndicatorCount; ++kind) {
        const auto indicator = static_cast<unsigned long>(FIndicators[size_t(kind)]);
        FEditor->SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, indicator,
                               long(QsciScintillaBase::INDIC_TEXTFORE));
        FEditor->SendScintilla(QsciScintillaBase::SCI_INDICSETFORE, indicator,
                               ScintillaColour(css.color(styles[kind])));
    }
}

void TEmbeddedCss::Detach() {
    // With FEditor null, NextPass returns nothing, so paints after detaching draw nothing.
    FEditor = nullptr;
    FIndicators.clear();
}

// Any edit, wherever it is, makes the next paint recolour the whole screen; the done range is not
// shifted to follow the edit.
void TEmbeddedCss::TextChanged(const TTextChange&) {
    FDirty = true;
}

int TEmbeddedCss::StyleAt(long position) const {
    return int(
        FEditor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(position)));
}

std::optional<TEmbeddedCss::TPass> TEmbeddedCss::NextPass() const {
    if (!FEditor)
        return std::nullopt;
    const long firstVisible = FEditor->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    const long onScreen = FEditor->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN);
    // Visible lines are mapped to document lines, because folding and wrapping make them differ.
    // The last line is taken onScreen + 1 lines below the first visible one, so a partly shown
    // bottom line is still covered.
    const long firstLine = FEditor->SendScintilla(QsciScintillaBase::SCI_DOCLINEFROMVISIBLE,
                                                  static_cast<unsigned long>(firstVisible));
    const long lastLine = FEditor->SendScintilla(QsciScintillaBase::SCI_DOCLINEFROMVISIBLE,
                                                 static_cast<unsigned long>(firstVisible + onScreen + 1));
    const long length = FEditor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    // end is clamped to the text and start is clamped to end, so start never exceeds end, even on
    // an empty document.
    const long end = std::clamp(FEditor->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION,
                                                       static_cast<unsigned long>(lastLine)),
                                0L, length);
    const long start = std::clamp(FEditor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE,
                                                         static_cast<unsigned long>(firstLine)),
                                  0L, end);
    // When there has been no edit and the screen lies inside the range coloured last, the paint is
    // skipped; scrolling out of that range brings a new pass.
    if (!FDirty && start >= FDoneStart && end <= FDoneEnd)
        return std::nullopt;
    // The lexer may already have styled past the screen (a paint styles a line or two beyond
    // it, an edit below the screen leaves those styles); it is only asked for what is missing.
    const long styled = std::clamp(FEditor->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED), 0L, length);
    // Lexing runs from where the lexer stopped up to the screen's end. For example, with styled at
    // 900 and end at 600, LexFrom is 600, equal to LexTo, so the lexer is not asked at all.
    return TPass{std::min(styled, end), end, start, end};
}

void TEmbeddedCss::BeforePaint() {
    const std::optional<TPass> pass = NextPass();
    if (!pass)
        return;
    ColourRange(*pass);
    FDirty = false;
    FDoneStart = pass->Start;
    FDoneEnd = pass->End;
}

void TEmbeddedCss::ColourRange(const TPass& pass) {
    const long start = pass.Start;
    const long end = pass.End;
    // The HTML lexer's styles of the screen and of everything above it, which tell tags
    // and attributes from text, comments and scripts.
    if (pass.LexFrom < pass.LexTo)
        FEditor->SendScintilla(QsciScintillaBase::SCI_COLOURISE, static_cast<unsigned long>(pass.LexFrom),
                               pass.LexTo);
    for (int kind = 0; kind < IndicatorCount; ++kind) {
        FEditor->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT,
                               static_cast<unsigned long>(FIndicators[size_t(kind)]));
        FEditor->SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, static_cast<unsigned long>(start),
                               end - start);
    }
    // Scanning starts up to kLookBack bytes above the screen, so a style element opened above the
    // screen is still found; one opened further up is not seen.
    const long textStart = std::max(0L, start - kLookBack);
    // True only when end is 0, since textStart never exceeds start and start never exceeds end.
    if (end <= textStart)
        return;
    // A copy of the screen and what lies above it, which leaves the editor's buffer as it is.
    const QByteArray bytes = FEditor->bytes(int(textStart), int(end));
    const std::string_view text(bytes.constData(),
                                size_t(std::min(bytes.size(), qsizetype(end - textStart))));
    ColourStyleElements(start, end, text, textStart);
    ColourStyleAttributes(start, end, text, textStart);
}

void TEmbeddedCss::ColourStyleElements(long start, long end, std::string_view text, long textStart) {
    // The document offset where the open style element's content begins, or -1 while no element is
    // open.
    long contentStart = -1;
    for (size_t i = text.find('<'); i != std::string_view::npos; i = text.find('<', i + 1)) {
        const bool closing = i + 1 < text.size() && text[i + 1] == '/';
        const size_t name = i + (closing ? 2 : 1);
        // Skips names where the five letters run on into a longer name, as judged by
        // IsCssNameChar, such as <stylesheet>.
        if (!HasWordAt(text, name, "style") || (name + 5 < text.size() && IsCssNameChar(text[name + 5])))
            continue;
        const int style = StyleAt(textStart + long(i));
        if (style != QsciLexerHTML::Tag && style != QsciLexerHTML::UnknownTag)
            continue; // in a comment, a script or a string
        // Only the first opening tag counts until a closing tag arrives: a second <style> inside
        // is ignored, and so is a </style> with no element open.
        if (!closing && contentStart < 0) {
            const size_t tagEnd = text.find('>', name);
            // If the opening tag has no '>' in the text, the content starts at end, so none of it
            // is filled.
            contentStart = tagEnd == std::string_view::npos ? end : textStart + long(tagEnd) + 1;
        } else if (closing && contentStart >= 0) {
            const long contentEnd = textStart + long(i);
            Fill(start, end, contentStart,
                 text.substr(size_t(contentStart - textStart), size_t(contentEnd - contentStart)), false);
            contentStart = -1;
        }
    }
    // A style element whose closing tag was not found, for example because it lies below the
    // screen, is filled to the end of the text.
    if (contentStart >= 0 && contentStart < end)
        Fill(start, end, contentStart, text.substr(size_t(contentStart - textStart)), false);
}

void TEmbeddedCss::ColourStyleAttributes(long start, long end, std::string_view text, long textStart) {
    // Scanning starts at the screen's start, not at textStart, so a style attribute that begins
    // above the screen is not coloured.
    for (size_t i = size_t(start - textStart); i + 5 <= text.size(); ++i) {
        // The word must stand alone: a CSS name character just before or after it, as in mystyle
        // or styles, skips it.
        if (!HasWordAt(text, i, "style") || (i > 0 && IsCssNameChar(text[i - 1])) ||
            (i + 5 < text.size() && IsCssNameChar(text[i + 5])))
            continue;
        const int style = StyleAt(textStart + long(i));
        if (style != QsciLexerHTML::Attribute && style != QsciLexerHTML::UnknownAttribute)
            continue;
        size_t at = i + 5;
        while (at < text.size() && IsCssBlank(text[at]))
            ++at;
        if (at >= text.size() || text[at] != '=')
            continue;
        for (++at; at < text.size() && IsCssBlank(text[at]);)
            ++at;
        // After optional blanks an '=' and then a quote must follow; an unquoted value is skipped.
        if (at >= text.size() || (text[at] != '"' && text[at] != '\''))
            continue;
        const size_t valueStart = at + 1;
        // The value runs to the matching quote, or to the end of the text if there is none. i then
        // jumps to the closing quote, so the word style inside the value is not taken for another
        // attribute.
        const size_t valueEnd = std::min(text.find(text[at], valueStart), text.size());
        Fill(start, end, textStart + long(valueStart), text.substr(valueStart, valueEnd - valueStart), true);
        i = valueEnd;
    }
}

void TEmbeddedCss::Fill(long start, long end, long pieceStart, std::string_view css, bool declarations) {
    for (const TCssSpan& span : CssSpans(css, declarations)) {
        // Spans are clipped to the screen: a span at 40..60 with the screen starting at 50 fills
        // only 50..60, and spans lying wholly outside are skipped.
        const long from = std::max(start, pieceStart + long(span.Start));
        const long to = std::min(end, pieceStart + long(span.End));
        if (to <= from)
            continue;
        FEditor->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT,
                               static_cast<unsigned long>(Indicator(span.Kind)));
        FEditor->SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(from),
                               to - from);
    }
}
