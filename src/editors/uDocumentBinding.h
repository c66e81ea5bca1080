#pragma once

#include <QObject>
#include <Qsci/qsciscintilla.h>

class TTextDocument;

/// Keeps a document in step with the editor that shows it: the document reads its text from the
/// editor's own buffer (the one place that buffer is read) and hears each insertion and deletion,
/// and whether the text differs from the saved one. Listeners follow the document, never the
/// editor. Its owner deletes it before the editor goes (a child of the editor would go too late,
/// after the buffer): it leaves the document a copy of the last text. Should the editor go first,
/// the document is left empty.
class TDocumentBinding : public QObject {
    Q_OBJECT
public:
    TDocumentBinding(QsciScintilla& editor, TTextDocument& document, QObject* parent = nullptr);
    ~TDocumentBinding() override;

private:
    QsciScintilla& FEditor;
    bool FEditorAlive = true;
    TTextDocument& FDocument;
};
