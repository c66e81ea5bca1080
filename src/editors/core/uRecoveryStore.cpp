/*
 * Writes each open document's text to a recovery file in a folder of this program instance's own,
 * and gathers the files left in the folders of instances that no longer run. TRecoveryStore locks
 * its folder when built, then hands every write and removal to one worker thread, so they run in
 * call order off the caller's thread. WaitForWrites blocks until the queued work is done.
 * TOrphanedRecovery takes the lock of every other instance folder it can lock, parses each
 * recovery file with ParseRecoveryFile and keeps the locks until DeleteAll or its end. A recovery
 * file is a magic line, then "Key: value" lines, a blank line and the text.
 */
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
#include <cstdint>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const std::string kMagic = "Quorvel recovery 1";
const std::string kFileSuffix = ".recovery";
const std::string kInstancePrefix = "instance-";
const std::string kLockSuffix = ".lock";
// A recovery file holds one document's text: a bound far above any page edited here.
constexpr std::uintmax_t kMaxRecoveryBytes = std::uintmax_t(256) << 20;

// Percent-encoding keeps a path or caption free of line breaks, so it stays on one header line and
// cannot end the header early; Decoded undoes it.
std::string Encoded(const std::string& text) {
    return QByteArray::fromStdString(text).toPercentEncoding().toStdString();
}

std::string Decoded(const std::string& text) {
    return QByteArray::fromPercentEncoding(QByteArray::fromStdString(text)).toStdString();
}

std::string LockPathOf(const std::string& instanceDir) {
    return instanceDir + kLockSuffix;
}

// symlink_status does not follow a link, and on an error the status it gives fails all three tests
// below, so each helper then returns false.
bool IsLink(const std::string& path) {
    std::error_code error;
    return fs::is_symlink(fs::symlink_status(FsPath(path), error));
}

bool IsRealFolder(const std::string& path) {
    std::error_code error;
    return fs::is_directory(fs::symlink_status(FsPath(path), error));
}

bool IsRegularFileNotLink(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(fs::symlink_status(FsPath(path), error));
}

// The bytes of a regular file read without following a link; none for anything else, a file
// that cannot be read, or one beyond the bound.
std::optional<std::string> ReadRecoveryBytes(const std::string& path) {
    try {
        return ReadFileBytes(path, kMaxRecoveryBytes, ELinks::Refuse);
    } catch (const EFileError&) {
        return std::nullopt;
    }
}

// A lock of our own is held for as long as the program runs: only a dead holder makes it stale.
std::unique_ptr<QLockFile> LockAt(const std::string& path) {
    auto lock = std::make_unique<QLockFile>(QtPath(path));
    // tryLock(0) returns at once: a lock held by a live process gives nullptr instead of a wait.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

} // namespace

std::string FormatRecoveryFile(const TRecoveryDocument& document) {
    // For a Script in UTF-8 with text "ab", the header ends "Length: 2", then an empty line, then
    // "ab".
    std::string bytes = kMagic + '\n';
    bytes += "Path: " + Encoded(document.Path) + '\n';
    bytes += "Caption: " + Encoded(document.Caption) + '\n';
    bytes += std::string("Kind: ") + (document.Kind == TRecoveryDocument::TKind::Script ? "Script" : "HTML") +
             '\n';
    bytes += std::string("Encoding: ") + (document.Utf8 ? "UTF-8" : "Latin-1") + '\n';
    bytes += "Time: " + document.Time + '\n';
    bytes += "Instance: " + document.Instance + '\n';
    bytes += "Length: " + std::to_string(document.Text.size()) + '\n';
    bytes += '\n';
    return bytes + document.Text;
}

std::optional<TRecoveryDocument> ParseRecoveryFile(const std::string& bytes) {
    // The first blank line ends the header: header values hold no line break, and the text after
    // it may hold any bytes, blank lines too.
    const size_t end = bytes.find("\n\n");
    if (end == std::string::npos || bytes.compare(0, kMagic.size() + 1, kMagic + '\n') != 0)
        return std::nullopt;
    TRecoveryDocument document;
    std::optional<size_t> length; // absent in the files of earlier versions
    // The header taken here starts after the magic line and its line break.
    std::istringstream header(bytes.substr(kMagic.size() + 1, end - kMagic.size() - 1));
    for (std::string line; std::getline(header, line);) {
        // Keys that are not known are ignored, but a line without ": " makes the whole file
        // unreadable.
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
        else if (key == "Length") {
            // At most 15 digits keeps stoull in range; leading zeros pass, so "007" reads as 7.
            if (value.empty() || value.size() > 15 ||
                value.find_first_not_of("0123456789") != std::string::npos)
                return std::nullopt;
            length = size_t(std::stoull(value));
        }
    }
    // Without a Length line the text is taken as it is, with nothing to check it against.
    document.Text = bytes.substr(end + 2);
    if (length && *length != document.Text.size())
        return std::nullopt; // cut short, or not as written
    return document;
}

TRecoveryStore::TRecoveryStore(const std::string& recoveryDir)
    : FRecoveryDir(recoveryDir), FThread(std::make_unique<QThread>()), FWorker(nullptr) {
    if (!QDir().mkpath(QtPath(FRecoveryDir)))
        throw EFileError("Cannot create the folder " + FRecoveryDir);
    // Unsaved text may be private: the folder is the user's alone (never a link's target changed).
    if (IsRealFolder(FRecoveryDir))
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
    // The worker is deleted on its own thread once the thread's event loop ends.
    connect(FThread.get(), &QThread::finished, FWorker, &QObject::deleteLater);
    FThread->setObjectName(QStringLiteral("Recovery writer"));
    FThread->start();
}

TRecoveryStore::~TRecoveryStore() {
    // Queued writes finish before the thread is told to quit, so no recovery write is lost at
    // shutdown.
    WaitForWrites();
    FThread->quit();
    FThread->wait();
    // Removes the folder only when empty: one still holding files is kept for the next start.
    std::error_code error;
    if (IsRealFolder(InstanceDir()))
        fs::remove(FsPath(InstanceDir()), error);
}

std::string TRecoveryStore::InstanceDir() const {
    return FRecoveryDir + "/" + FInstance;
}

std::string TRecoveryStore::NewDocumentFile() {
    // Numbers start at 1 and are unique within this instance's folder.
    return InstanceDir() + "/document-" + std::to_string(++FNextDocument) + kFileSuffix;
}

void TRecoveryStore::Write(const std::string& file, TRecoveryDocument document) {
    // Instance and Time are always set here; whatever the caller put in them is replaced.
    document.Instance = FInstance;
    document.Time = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
    // The bytes are formatted on the caller's thread; only the save runs on the worker, after any
    // work queued earlier.
    QMetaObject::invokeMethod(FWorker, [this, file, bytes = FormatRecoveryFile(document)] {
        try {
            SaveFileAtomically(file, bytes);
            // These signals are emitted on the worker thread, so Qt queues them to receivers that
            // live on other threads.
            emit Written(QtPath(file));
        } catch (const EFileError& error) {
            emit WriteFailed(QtPath(file), QString::fromUtf8(error.what()));
        }
    });
}

void TRecoveryStore::Remove(const std::string& file) {
    // Queued like a write, so a removal runs after every write to the same file queued before it.
    QMetaObject::invokeMethod(FWorker, [file] {
        std::error_code error;
        fs::remove(FsPath(file), error);
    });
}

void TRecoveryStore::WaitForWrites() {
    // Returns only after every earlier queued call has run. It must not be called from the worker
    // thread, where it would block forever.
    QMetaObject::invokeMethod(
        FWorker, [] {}, Qt::BlockingQueuedConnection);
}

TOrphanedRecovery::TOrphanedRecovery(const std::string& recoveryDir, const std::string& ownInstance) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(FsPath(recoveryDir), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = CorePath(it->path().filename());
        // Lock files share the instance prefix, so the suffix test keeps them out, and the
        // caller's own instance is skipped.
        if (name.starts_with(kInstancePrefix) && !name.ends_with(kLockSuffix) && name != ownInstance)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string folder = recoveryDir + "/" + name;
        // A link, or a lock that is not a plain file, is no instance of ours: left alone.
        if (!IsRealFolder(folder) || IsLink(LockPathOf(folder)))
            continue;
        // Holding this lock keeps another starting program from claiming the same files.
        std::unique_ptr<QLockFile> lock = LockAt(LockPathOf(folder));
        if (!lock)
            continue; // a running instance's
        std::vector<std::string> files;
        std::error_code listError;
        for (fs::directory_iterator it(FsPath(folder), listError), end; !listError && it != end;
             it.increment(listError)) {
            const std::string fileName = CorePath(it->path().filename());
            if (fileName.ends_with(kFileSuffix))
                files.push_back(folder + "/" + fileName);
        }
        std::sort(files.begin(), files.end());
        for (const std::string& file : files) {
            std::optional<TRecoveryDocument> document;
            if (std::optional<std::string> bytes = ReadRecoveryBytes(file))
                document = ParseRecoveryFile(*bytes);
            if (document)
                FDocuments.push_back({file, std::move(*document)});
            else
                FKept.push_back(file);
        }
        FFolders.push_back(folder);
        // The lock stays held until DeleteAll, or until the object and its QLockFile are
        // destroyed.
        FLocks.push_back(std::move(lock));
    }
    // Oldest first; a time that cannot be read counts as oldest.
    std::stable_sort(FDocuments.begin(), FDocuments.end(), [](const TEntry& a, const TEntry& b) {
        const QDateTime timeA = RecoveryTime(a.Document);
        const QDateTime timeB = RecoveryTime(b.Document);
        // A time that cannot be read sorts before a valid one; two unreadable times count as
        // equal, so the stable sort keeps their order by path.
        if (!timeA.isValid() || !timeB.isValid())
            return !timeA.isValid() && timeB.isValid();
        return timeA < timeB;
    });
}

TOrphanedRecovery::~TOrphanedRecovery() = default;

void TOrphanedRecovery::DeleteAll() {
    std::error_code error;
    for (const TEntry& entry : FDocuments)
        if (IsRegularFileNotLink(entry.File))
            fs::remove(FsPath(entry.File), error);
    // Only an empty folder goes: whatever else is in it stays, and so does the folder.
    for (const std::string& folder : FFolders)
        if (IsRealFolder(folder))
            fs::remove(FsPath(folder), error);
    for (const std::unique_ptr<QLockFile>& lock : FLocks)
        lock->unlock();
    FFolders.clear();
    FLocks.clear();
    FDocuments.clear();
}

QDateTime RecoveryTime(const TRecoveryDocument& document) {
    // Time is written with Qt::ISODateWithMs (UTC) in Write, so the same format reads it back; any
    // other text gives an invalid time.
    return QDateTime::fromString(QString::fromStdString(document.Time), Qt::ISODateWithMs);
}
