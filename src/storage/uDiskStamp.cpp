/*
 * Remembers, for each tracked path, the stamps of the program's last few saves, so that a file
 * watcher can tell its own writes from changes made by other programs. Track must come before
 * Note, because Note ignores saves of paths that were never tracked. IsOwn then compares a stamp
 * taken with OfFile against the remembered ones. A single registry behind one mutex, created on
 * first use, is shared by every thread.
 */
#include "storage/uDiskStamp.h"

#include "storage/uFileIO.h"

#include <QByteArrayView>
#include <QHashFunctions>
#include <algorithm>
#include <deque>
#include <map>
#include <mutex>

namespace {

size_t HashOf(const std::string& bytes) {
    return qHash(QByteArrayView(bytes.data(), qsizetype(bytes.size())), 0);
}

// A few writes are kept: a save on another thread may land between a watcher's read and its check.
constexpr size_t kRememberedWrites = 4;

struct TOwnWrites {
    std::mutex Lock;
    std::map<std::string, std::deque<TDiskStamp>> Writes; // tracked paths only
};

TOwnWrites& Registry() {
    static TOwnWrites registry;
    return registry;
}

} // namespace

TDiskStamp TDiskStamp::OfBytes(const std::string& bytes) {
    return {true, qint64(bytes.size()), HashOf(bytes)};
}

TDiskStamp TDiskStamp::OfFile(const std::string& path) {
    if (!IsExistingFile(path))
        return {};
    return OfBytes(ReadFileBytes(path));
}

namespace OwnWrites {

void Track(const std::string& path) {
    TOwnWrites& registry = Registry();
    const std::lock_guard lock(registry.Lock);
    // try_emplace leaves an existing history untouched, so tracking a path a second time keeps
    // what was already remembered.
    registry.Writes.try_emplace(path);
}

void Note(const std::string& path, const std::string& bytes) {
    TOwnWrites& registry = Registry();
    const std::lock_guard lock(registry.Lock);
    const auto tracked = registry.Writes.find(path);
    if (tracked == registry.Writes.end())
        return;
    // The history is kept oldest first: a fifth save pushes the first one out, so at most
    // kRememberedWrites stamps are ever compared.
    tracked->second.push_back(TDiskStamp::OfBytes(bytes));
    if (tracked->second.size() > kRememberedWrites)
        tracked->second.pop_front();
}

bool IsOwn(const std::string& path, const TDiskStamp& current) {
    TOwnWrites& registry = Registry();
    const std::lock_guard lock(registry.Lock);
    const auto tracked = registry.Writes.find(path);
    return tracked != registry.Writes.end() &&
           std::find(tracked->second.begin(), tracked->second.end(), current) != tracked->second.end();
}

} // namespace OwnWrites
