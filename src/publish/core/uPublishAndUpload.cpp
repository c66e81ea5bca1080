/*
 * Runs one job: a publishing run through TPublisher followed by at most one upload through
 * TUploader, or an upload alone when the job has no publisher. Publish uses Run unless Prepare
 * came first, and records why an asked-for upload is skipped. UploadFollows gates Upload, which
 * marks itself started so that a second call is refused. Cancel reaches the publisher and, through
 * FRunning, the upload under way.
 */
#include "publish/core/uPublishAndUpload.h"

#include "publish/core/uUploadCommand.h"

TPublishAndUpload::TPublishAndUpload(TPublishSettings settings, TPublishEvents events, bool thenUpload)
    : FPublisher(std::make_unique<TPublisher>(settings, std::move(events))), FDryRun(settings.DryRun),
      FThenUpload(thenUpload) {}

TPublishAndUpload::TPublishAndUpload() = default;

TPublishResult TPublishAndUpload::Prepare() {
    FPrepared = true;
    return FPublisher->Prepare();
}

TPublishResult TPublishAndUpload::Publish() {
    const TPublishResult result = FPrepared ? FPublisher->Publish() : FPublisher->Run();
    FPublished = true;
    FUploadSkip = FThenUpload ? UploadAfterPublishSkip(result, FDryRun) : std::string();
    return result;
}

bool TPublishAndUpload::UploadFollows() const {
    if (FUploadStarted)
        return false;
    if (!FPublisher)
        return true;
    return FThenUpload && FPublished && FUploadSkip.empty();
}

TUploadResult TPublishAndUpload::Upload(TUploadSettings settings, TUploadEvents events) {
    if (!UploadFollows()) {
        TUploadResult refused;
        refused.Refused = true;
        refused.Refusal = FUploadSkip.empty() ? "Upload skipped: no upload follows this run." : FUploadSkip;
        return refused;
    }
    FUploadStarted = true;
    FUploader = std::make_unique<TUploader>(std::move(settings), std::move(events));
    // FRunning is set before FCancelled is read, while Cancel sets FCancelled before it reads
    // FRunning, so a Cancel at any moment reaches the uploader one way or the other.
    FRunning = FUploader.get();
    if (FCancelled) // a Cancel before the upload began: it ends at once, and says so
        FUploader->Cancel();
    const TUploadResult result = FUploader->Run();
    FRunning = nullptr;
    return result;
}

void TPublishAndUpload::Cancel() {
    FCancelled = true;
    if (FPublisher)
        FPublisher->Cancel();
    if (TUploader* uploader = FRunning)
        uploader->Cancel();
}
