/*
 * Provides an upload kind that keeps the server side in a local folder, for tests that check what
 * a run asks of its target. RegisterFolderUploadKind creates one shared operations list and
 * registers a Connect function that builds a TFolderConnection rooted at base + target.Directory.
 * It returns that list. Every connection the kind makes appends to the same list, so a test can
 * compare a whole run's operations, in order, without a network.
 */
#pragma once

#include "publish/core/uUploadTarget.h"
#include "support/TestFiles.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

/// A second kind of target, registered the way any kind is: it keeps the server folder in a
/// local folder and notes each operation the run asks of it.
class TFolderConnection : public TUploadConnection {
public:
    TFolderConnection(std::string root, std::shared_ptr<std::vector<std::string>> operations)
        : FRoot(std::move(root)), FOperations(std::move(operations)) {}

    // There is no server to wait for, so the connection counts as answered at once.
    [[nodiscard]] bool Answered() const override { return true; }
    TUploadOutcome Put(const std::string& relative, const std::string& bytes) override {
        Note("put " + relative);
        const std::filesystem::path target = Path(relative);
        // The bytes go to a temporary name beside the target and are then renamed over it, so the
        // target never holds a partly written file.
        const std::filesystem::path temp = target.parent_path() / UploadTempName();
        std::filesystem::create_directories(target.parent_path());
        std::ofstream(temp, std::ios::binary) << bytes;
        std::filesystem::rename(temp, target);
        return {};
    }
    TUploadOutcome Remove(const std::string& relative) override {
        Note("remove " + relative);
        std::filesystem::remove(Path(relative));
        return {};
    }
    // Any error reading the size counts as NotFound. A file larger than maxBytes is TooLarge and
    // is never read: with maxBytes 10, an 11-byte file gives Ok false and leaves bytes untouched.
    TUploadOutcome Fetch(const std::string& relative, uint64_t maxBytes, std::string& bytes) override {
        Note("fetch " + relative);
        TUploadOutcome outcome;
        std::error_code error;
        const uint64_t size = std::filesystem::file_size(Path(relative), error);
        outcome.NotFound = bool(error);
        outcome.TooLarge = !error && size > maxBytes;
        outcome.Ok = !outcome.NotFound && !outcome.TooLarge;
        if (outcome.Ok)
            bytes = ReadBytes(Path(relative).string());
        return outcome;
    }
    TUploadOutcome List(const std::string& folder, std::vector<std::string>& names) override {
        // The "/" is prepended here, so the root folder "" is noted as "list /".
        Note("list /" + folder);
        names.clear();
        std::error_code error;
        // On an error the iterator yields nothing: names stays empty and the outcome is NotFound.
        for (const auto& entry : std::filesystem::directory_iterator(Path(folder), error))
            names.push_back(entry.path().filename().string());
        TUploadOutcome outcome;
        outcome.Ok = !error;
        outcome.NotFound = bool(error);
        return outcome;
    }
    // Removes folder/name under the root and returns no outcome to the run.
    void RemoveQuietly(const std::string& folder, const std::string& name) override {
        Note("remove quietly " + name);
        std::filesystem::remove(Path(folder) / name);
    }

private:
    [[nodiscard]] std::filesystem::path Path(const std::string& relative) const {
        return std::filesystem::path(FRoot) / relative;
    }
    void Note(const std::string& operation) { FOperations->push_back(operation); }

    std::string FRoot;
    // Shared with the registration function and every other connection of this kind, so all of
    // them write to one list.
    std::shared_ptr<std::vector<std::string>> FOperations;
};

/// Registers TFolderConnection as the kind "folder": the server folder of folder://host with
/// directory D is base + D. Returns the operations the connections note, in order.
inline std::shared_ptr<std::vector<std::string>> RegisterFolderUploadKind(const std::string& base) {
    auto operations = std::make_shared<std::vector<std::string>>();
    TUploadKind kind;
    kind.Shown = "folder";
    kind.Connect = [base, operations](const TUploadTarget& target, const TUploadAccess&) {
        return std::unique_ptr<TUploadConnection>(new TFolderConnection(base + target.Directory, operations));
    };
    RegisterUploadKind("folder", kind);
    return operations;
}
