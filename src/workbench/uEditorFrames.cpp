/*
 * Maps a document kind to its frame class, and falls back to the HTML editor for any kind not
 * listed.
 */
#include "workbench/uEditorFrames.h"

#include "editors/uFrameHTMLEditor.h"
#include "editors/uFrameImageViewer.h"
#include "editors/uFrameScriptEditor.h"

TDocumentFrame* CreateEditorFrame(TDocumentKind kind, TEditorHost& host, QWidget* parent) {
    switch (kind) {
    case TDocumentKind::Image:
        return new TframeImageViewer(host, parent);
    case TDocumentKind::Script:
        return new TframeScriptEditor(host, parent);
    case TDocumentKind::HTML:
        break;
    }
    return new TframeHTMLEditor(host, parent);
}
