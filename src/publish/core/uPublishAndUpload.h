#pragma once

#include "publish/core/uPublisher.h"
#include "publish/core/uUploader.h"

#include <atomic>
#include <memory>
#include <string>

/// One publishing job: a publishing run, and the upload of the Destination Root after it when
/// asked and UploadAfterPublishSkip allows it; or an upload alone. The dialog and quorvel-publish
/// both run it, so "then upload" and --upload follow one rule. Publish and Upload may run on
/// another thread than the one that made the job (one at a time); Cancel is safe from any.
class TPublishAndUpload {
public:
    /// A publishing run; thenUpload: an upload may follow it.
    TPublishAndUpload(TPublishSettings settings, TPublishEvents events, bool thenUpload);
    /// An upload alone.
    TPublishAndUpload();
    TPublishAndUpload(const TPublishAndUpload&) = delete;
    TPublishAndUpload& operator=(const TPublishAndUpload&) = delete;

    /// The publishing run's Prepare (TPublisher::Prepare), for a caller that saves the project
    /// itself (TPublisher::WantsProjectSave) before Publish.
    TPublishResult Prepare();
    [[nodiscard]] bool WantsProjectSave() const { return FPublisher->WantsProjectSave(); }
    /// Publishes: TPublisher::Publish after Prepare, else the whole TPublisher::Run.
    TPublishResult Publish();
    /// After Publish: why the upload asked for does not follow ("Upload skipped: ..."), "" when
    /// it follows or none was asked.
    [[nodiscard]] const std::string& UploadSkip() const { return FUploadSkip; }
    /// True when Upload is to run now: an upload alone, or one that follows the run published;
    /// not yet run.
    [[nodiscard]] bool UploadFollows() const;
    /// Uploads; refused (TUploadResult::Refused) when UploadFollows is false.
    TUploadResult Upload(TUploadSettings settings, TUploadEvents events);
    void Cancel();

private:
    std::unique_ptr<TPublisher> FPublisher;
    bool FDryRun = false;
    bool FThenUpload = false;
    bool FPrepared = false;
    bool FPublished = false;
    bool FUploadStarted = false;
    std::string FUploadSkip;
    std::unique_ptr<TUploader> FUploader;
    std::atomic<bool> FCancelled = false;
    std::atomic<TUploader*> FRunning = nullptr; // the upload under way, for Cancel
};
