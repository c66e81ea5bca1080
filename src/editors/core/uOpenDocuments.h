#pragma once

#include <QObject>
#include <QString>
#include <vector>

class TTextDocument;

/// The documents open in editors, so that whatever shows files (the preview server) can take an
/// open document's unsaved text in place of its file and hear when any of them changes.
class TOpenDocuments : public QObject {
    Q_OBJECT
public:
    /// The one list of the program.
    static TOpenDocuments& Instance();

    /// From now until it is destroyed, the document counts as open.
    void Add(TTextDocument* document);
    /// The open document whose file is canonicalPath; nullptr when none is.
    [[nodiscard]] TTextDocument* Find(const QString& canonicalPath) const;

signals:
    /// The text of an open document changed.
    void DocumentChanged(TTextDocument* document);

private:
    std::vector<TTextDocument*> FDocuments;
};
