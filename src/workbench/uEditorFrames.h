#pragma once

#include "editors/uDocumentFrame.h"

class TEditorHost;

/// The program's editor frame of a kind: the HTML editor, the script editor or the
/// image viewer, owned by parent.
[[nodiscard]] TDocumentFrame* CreateEditorFrame(TDocumentKind kind, TEditorHost& host, QWidget* parent);
