#include "editors/uCustTags.h"
#include "editors/uSourceEditor.h"
#include "support/TestFiles.h"

#include <QListWidget>
#include <QTest>
#include <Qsci/qscilexerhtml.h>
#include <gtest/gtest.h>

// Both editors of the custom tags dialog draw their text at the editor font's size, as shown.
TEST(CustomTagsTest, EditorsShowTheirTextReadably) {
    TTestDir dir;
    const std::string tags = dir.Write(
        "CustTags.cfg", "[CustomTags]\nCount=1\n1=Box\n[BeforeBox]\nCount=1\n1=<div class=\"box\">\n");
    TfrmDLGCustomTags dialog(tags);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.lbTags->setCurrentRow(0);
    dialog.lbTagsClick();
    ASSERT_EQ(dialog.synBefore->text(), "<div class=\"box\">");

    for (TSourceEditor* editor : {dialog.synBefore, dialog.synAfter}) {
        SCOPED_TRACE(editor->objectName().toStdString());
        ASSERT_NE(qobject_cast<QsciLexerHTML*>(editor->lexer()), nullptr);
        EXPECT_EQ(editor->lexer()->font(QsciLexerHTML::Tag).family(), "Courier New");
        for (const long style :
             {long(QsciLexerHTML::Default), long(QsciLexerHTML::Tag), long(QsciLexerHTML::Attribute),
              long(QsciScintillaBase::STYLE_DEFAULT), long(QsciScintillaBase::STYLE_LINENUMBER)})
            EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZE, style), 10) << style;
        // A 13-pixel monospace font draws a character about 8 pixels wide (a size in pixels
        // taken for points drew under 2).
        EXPECT_GE(editor->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH, long(QsciLexerHTML::Tag), "<div>"),
                  5 * 6);
    }
}
