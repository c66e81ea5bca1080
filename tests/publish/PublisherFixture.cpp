/*
 * Helpers shared by the publisher tests. EndsWithin runs a check in a forked child under a time
 * limit. The fixture writes the project file, runs a TPublisher whose callbacks collect log lines,
 * warnings, progress pairs and save calls into its members, and reads values back from the project
 * file. WriteProject must come before Publish, because the run reads the project file; Body and
 * BodyStart then slice the log that Publish collected.
 */
#include "PublisherFixture.h"

#include "storage/uBigIni.h"

#include <algorithm>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

bool EndsWithin(std::chrono::seconds limit, const std::function<bool()>& work) {
    const pid_t child = fork();
    if (child < 0)
        return false;
    // In the child, _exit passes the result as the exit status and skips the parent's atexit
    // handlers and test teardown.
    if (child == 0)
        _exit(work() ? 0 : 1);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child still runs, so this polls every 20 ms until
    // the deadline.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // Reaping the killed child keeps it from lingering as a zombie.
            waitpid(child, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A child killed by a signal, such as a crash, fails the check just as a false result does.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void PublisherFixture::WriteProject(const TLines& files, const std::string& sections) const {
    // [Header] comes first, then the given sections, then [Files]; two files give Count=2,
    // 1=first, 2=second.
    std::string text =
        "[Header]\nName=Demo\n" + sections + "[Files]\nCount=" + std::to_string(files.size()) + "\n";
    for (size_t i = 0; i < files.size(); ++i)
        text += std::to_string(i + 1) + "=" + files[i] + "\n";
    Dir.Write("site.Quorvel", text);
}

TPublishResult PublisherFixture::Publish(bool dryRun) {
    return Publish(Src, Out, dryRun);
}

TPublishResult PublisherFixture::Publish(const std::string& source, const std::string& dest, bool dryRun) {
    TPublishSettings settings{Project, source, dest, Settings, dryRun, true};
    settings.OnlyChanged = OnlyChanged;
    settings.PrepareThreads = PrepareThreads;
    TPublishEvents events;
    events.Log = [this](const std::string& line) { Log.push_back(line); };
    events.Warning = [this](const std::string& line) { Warnings.push_back(line); };
    events.Progress = [this](int position, int maximum) { Progress.emplace_back(position, maximum); };
    events.SaveProject = [this] { ++Saves; };
    return TPublisher(settings, events).Run();
}

TLines PublisherFixture::Body() const {
    // Seven lines are the run's header; a log of seven lines or fewer gives an empty body.
    return Log.size() > 7 ? TLines(Log.begin() + 7, Log.end()) : TLines{};
}

TLines PublisherFixture::BodyStart(size_t count) const {
    TLines body = Body();
    body.resize(std::min(count, body.size()));
    return body;
}

std::string PublisherFixture::ProjectValue(const std::string& section, const std::string& key) const {
    TBigIniFile ini(Project);
    // The "<missing>" default lets tests tell an absent key from an empty value.
    return ini.ReadString(section, key, "<missing>");
}
