#include "editors/core/uRecoveryStore.h"

#include "storage/uFileIO.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <sstream>

namespace {

const std::string kMagic = "Quorvel recovery 1";
const std::string kFileSuffix = ".recovery";
const std::string kInstancePrefix = "instance-";

std::string Encoded(const std::string& text) {
    return QByteArray::fromStdString(text).toPercentEncoding().toStdString();
}

std::string Decoded(const std::string& text) {
    return QByteArray::fromPercentEncoding(QByteArray::fromStdString(text)).toStdString();
}

std::string LockPathOf(const std::string& instanceDir) {
    return instanceDir + ".lock";
}

// A lock of our own is held for as long as the program runs: only a dead holder makes it stale.
std::unique_ptr<QLockFile> LockAt(const std::string& path) {
    auto lock = std::make_unique<QLockFile>(QtPath(path));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

} // namespace

std::string FormatRecoveryFile(const TRecoveryDocument& document) {
    std::string bytes = kMagic + '\n';
    bytes += "Path: " + Encoded(document.Path) + '\n';
    bytes += "Caption: " + Encoded(document.Caption) + '\n';
    bytes += std::string("Kind: ") + (document.Kind == TRecoveryDocument::TKind::Script ? "Script" : "HTML") +
             '\n';
    bytes += std::string("Encoding: ") + (document.Utf8 ? "UTF-8" : "Latin-1") + '\n';
    bytes += "Time: " + document.Time + '\n';
    bytes += "Instance: " + document.Instance + '\n';
    bytes += '\n';
    return bytes + document.Text;
}

std::optional<TRecoveryDocument> ParseRecoveryFile(const std::string& bytes) {
    const size_t end = bytes.find("\n\n");
    if (end == std::string::npos || bytes.compare(0, kMagic.size() + 1, kMagic + '\n') != 0)
        return std::nullopt;
    TRecoveryDocument document;
    std::istringstream header(bytes.substr(kMagic.size() + 1, end - kMagic.size() - 1));
    for (std::string line; std::getline(header, line);) {
        const size_t colon = line.find(": ");
        if (colon == std::string::npos)
            return std::nullopt;
        const std::string key = line.substr(0, colon);
        const std::string value = line.substr(colon + 2);
        if (key == "Path")
            document.Path = Decoded(value);
        else if (key == "Caption")
            document.Caption = Decoded(value);
        else if (key == "Kind")
            document.Kind =
                value == "Script" ? TRecoveryDocument::TKind::Script : TRecoveryDocument::TKind::HTML;
        else if (key == "Encoding")
            document.Utf8 = value != "Latin-1";
        else if (key == "Time")
            document.Time = value;
        else if (key == "Instance")
            document.Instance = value;
    }
    document.Text = bytes.substr(end + 2);
    return document;
}

TRecoveryStore::TRecoveryStore(const std::string& recoveryDir)
    : FRecoveryDir(recoveryDir), FThread(std::make_unique<QThread>()), FWorker(nullptr) {
    if (!QDir().mkpath(QtPath(FRecoveryDir)))
        throw EFileError("Cannot create the folder " + FRecoveryDir);
    // Unsaved text may be private: the folder is the user's alone.
    QFile::setPermissions(QtPath(FRecoveryDir), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The pid names the instance for a person looking; the random part keeps names unique
    // when a pid comes round again.
    for (int attempt = 0; !FLock && attempt < 8; ++attempt) {
        FInstance = kInstancePrefix + std::to_string(QCoreApplication::applicationPid()) + '-' +
                    QString::number(QRandomGenerator::global()->generate(), 16).toStdString();
        if (!QDir(QtPath(InstanceDir())).exists())
            FLock = LockAt(LockPathOf(InstanceDir()));
    }
    if (!FLock || !QDir().mkpath(QtPath(InstanceDir())))
        throw EFileError("Cannot lock a recovery folder in " + FRecoveryDir);
    FWorker = new QObject; // freed by its thread's end
    FWorker->moveToThread(FThread.get());
    connect(FThread.get(), &QThread::finished, FWorker, &QObject::deleteLater);
    FThread->setObjectName(QStringLiteral("Recovery writer"));
    FThread->start();
}

TRecoveryStore::~TRecoveryStore() {
    WaitForWrites();
    FThread->quit();
    FThread->wait();
    // A folder still holding files is kept for the next start to offer.
    if (QDir instanceDir(QtPath(InstanceDir())); instanceDir.isEmpty())
        instanceDir.removeRecursively();
}

std::string TRecoveryStore::InstanceDir() const {
    return FRecoveryDir + "/" + FInstance;
}

std::string TRecoveryStore::NewDocumentFile() {
    return InstanceDir() + "/document-" + std::to_string(++FNextDocument) + kFileSuffix;
}

void TRecoveryStore::Write(const std::string& file, TRecoveryDocument document) {
    document.Instance = FInstance;
    document.Time = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    QMetaObject::invokeMethod(FWorker, [this, file, bytes = FormatRecoveryFile(document)] {
        try {
            SaveFileAtomically(file, bytes);
            emit Written(QtPath(file));
        } catch (const EFileError& error) {
            emit WriteFailed(QtPath(file), QString::fromUtf8(error.what()));
        }
    });
}

void TRecoveryStore::Remove(const std::string& file) {
    QMetaObject::invokeMethod(FWorker, [file] { QFile::remove(QtPath(file)); });
}

void TRecoveryStore::WaitForWrites() {
    QMetaObject::invokeMethod(
        FWorker, [] {}, Qt::BlockingQueuedConnection);
}

TOrphanedRecovery::TOrphanedRecovery(const std::string& recoveryDir, const std::string& ownInstance) {
    const QStringList names = QDir(QtPath(recoveryDir))
                                  .entryList({QString::fromStdString(kInstancePrefix + "*")},
                                             QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        if (name.toStdString() == ownInstance)
            continue;
        const std::string folder = recoveryDir + "/" + name.toStdString();
        std::unique_ptr<QLockFile> lock = LockAt(LockPathOf(folder));
        if (!lock)
            continue; // a running instance's
        const QStringList files =
            QDir(QtPath(folder))
                .entryList({QString::fromStdString("*" + kFileSuffix)}, QDir::Files, QDir::Name);
        for (const QString& fileName : files) {
            const std::string file = folder + "/" + fileName.toStdString();
            try {
                if (std::optional<TRecoveryDocument> document = ParseRecoveryFile(ReadFileBytes(file)))
                    FDocuments.push_back({file, std::move(*document)});
            } catch (const EFileError&) {
                // Unreadable: nothing to offer from it.
            }
        }
        FFolders.push_back(folder);
        FLocks.push_back(std::move(lock));
    }
    std::stable_sort(FDocuments.begin(), FDocuments.end(),
                     [](const TEntry& a, const TEntry& b) { return a.Document.Time < b.Document.Time; });
}

TOrphanedRecovery::~TOrphanedRecovery() = default;

void TOrphanedRecovery::DeleteAll() {
    for (const std::string& folder : FFolders)
        QDir(QtPath(folder)).removeRecursively();
    for (const std::unique_ptr<QLockFile>& lock : FLocks)
        lock->unlock();
    FFolders.clear();
    FLocks.clear();
    FDocuments.clear();
}
