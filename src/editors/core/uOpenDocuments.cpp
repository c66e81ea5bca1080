/*
 * Keeps one program-wide list of raw pointers to the documents open in editors. Each document
 * leaves the list when it is destroyed. Its Changed signal is passed on as DocumentChanged with
 * the document attached, so listeners need only connect once to the list.
 */
#include "editors/core/uOpenDocuments.h"

#include "editors/core/uTextDocument.h"

#include <QFileInfo>
#include <algorithm>

TOpenDocuments& TOpenDocuments::Instance() {
    static TOpenDocuments documents;
    return documents;
}

void TOpenDocuments::Add(TTextDocument* document) {
    FDocuments.push_back(document);
    // boundary: a core unit; the handlers only forget a pointer or forward a signal
    connect(document, &QObject::destroyed, this, [this, document] { std::erase(FDocuments, document); });
    connect(document, &TTextDocument::Changed, this, [this, document] { emit DocumentChanged(document); });
}

TTextDocument* TOpenDocuments::Find(const QString& canonicalPath) const {
    if (canonicalPath.isEmpty())
        return nullptr;
    // Each document's path is made canonical only at lookup, so a document whose file has been
    // deleted since gets an empty canonical path and matches nothing.
    const auto it = std::find_if(FDocuments.begin(), FDocuments.end(), [&](const TTextDocument* document) {
        return !document->Path().isEmpty() &&
               QFileInfo(document->Path()).canonicalFilePath() == canonicalPath;
    });
    return it == FDocuments.end() ? nullptr : *it;
}
