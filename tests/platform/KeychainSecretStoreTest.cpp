// The desktop's secret store for real: a private session bus and gnome-keyring, both
// started by the test in a temporary home folder and stopped after it.
#include "platform/uKeychainSecretStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Bus name a Secret Service provider such as gnome-keyring takes; WaitForService polls for it.
const QString kSecretService = QStringLiteral("org.freedesktop.secrets");

/// Sets an environment variable for the test's life, then restores it.
class TScopedEnv {
public:
    // Keeps whether the variable was set at all, as well as its old value, so the destructor can
    // tell an unset variable from an empty one.
    TScopedEnv(const char* name, const QByteArray& value)
        : FName(name), FHad(qEnvironmentVariableIsSet(name)), FOld(qgetenv(name)) {
        qputenv(name, value);
    }
    ~TScopedEnv() {
        if (FHad)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }
    // A copy would restore the same variable twice.
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    const char* FName;
    bool FHad;
    QByteArray FOld;
};

// SetUp starts a private session bus and gnome-keyring-daemon under a temporary HOME, and TearDown
// stops them. The Env entries restore the environment only when the fixture is destroyed, after
// TearDown.
class KeychainSecretStoreTest : public ::testing::Test {
protected:
    QTemporaryDir Home;
    std::vector<std::unique_ptr<TScopedEnv>> Env;
    QProcess Bus;
    QProcess Keyring;
    QString Address;

    void SetUp() override {
        ASSERT_TRUE(Home.isValid());
        const QString runtime = Home.filePath("run");
        ASSERT_TRUE(QDir().mkpath(runtime));
        // The XDG Base Directory rules require the runtime folder to be readable, writable and
        // enterable by its owner alone.
        QFile::setPermissions(runtime,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        Env.push_back(std::make_unique<TScopedEnv>("HOME", Home.path().toLocal8Bit()));
        Env.push_back(std::make_unique<TScopedEnv>("XDG_DATA_HOME", Home.filePath("data").toLocal8Bit()));
        Env.push_back(std::make_unique<TScopedEnv>("XDG_RUNTIME_DIR", runtime.toLocal8Bit()));

        // --print-address=1 writes the bus address to standard output; the loop waits up to 10
        // seconds per read until a whole line has arrived.
        Bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(Bus.waitForStarted()) << "dbus-daemon is missing (package dbus-daemon)";
        while (!Bus.canReadLine())
            ASSERT_TRUE(Bus.waitForReadyRead(10000));
        Address = QString::fromLocal8Bit(Bus.readLine()).trimmed();
        // The address is exported before the keyring starts. systemEnvironment reads the process
        // environment at that moment, so the keyring joins this private bus and uses the temporary
        // home.
        Env.push_back(std::make_unique<TScopedEnv>("DBUS_SESSION_BUS_ADDRESS", Address.toLocal8Bit()));

        Keyring.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        Keyring.start("gnome-keyring-daemon", {"--foreground", "--components=secrets", "--unlock"});
        ASSERT_TRUE(Keyring.waitForStarted()) << "gnome-keyring-daemon is missing (package gnome-keyring)";
        // With --unlock the keyring reads its password from standard input; closing the channel
        // ends that input.
        Keyring.write("keyring password\n");
        Keyring.closeWriteChannel();
        ASSERT_TRUE(WaitForService(true)) << "the keyring never took its name on the bus";
    }

    void TearDown() override {
        // The keyring is stopped before the bus it sits on. Each process gets 5 seconds to end
        // after terminate before it is killed.
        for (QProcess* process : {&Keyring, &Bus}) {
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
            process->waitForFinished(5000);
        }
    }

    // Polls 200 times at 50 ms intervals, about 10 seconds, until the secrets name is present or
    // absent on the private bus as asked. Qt reuses the named connection on later calls.
    bool WaitForService(bool present) {
        QDBusConnection bus = QDBusConnection::connectToBus(Address, QStringLiteral("secret-store-test"));
        for (int i = 0; i < 200; ++i) {
            if (bus.isConnected() && bus.interface()->isServiceRegistered(kSecretService).value() == present)
                return true;
            QTest::qWait(50);
        }
        return false;
    }
};

} // namespace

TEST_F(KeychainSecretStoreTest, APasswordMakesTheRoundTripThroughGnomeKeyring) {
    TKeychainSecretStore store(QStringLiteral("Quorvel test"));
    const QString key = QStringLiteral("ftp://ann@ftp.example.org:21");

    // Before anything is written the key reads as NotFound, and a key differing only in its user
    // stays NotFound after the write.
    EXPECT_EQ(store.ReadSecret(key).Status, TSecretStatus::NotFound);
    const TSecretResult written = store.WriteSecret(key, QStringLiteral("s3cret wörd"));
    ASSERT_EQ(written.Status, TSecretStatus::Ok) << written.Error.toStdString();
    const TSecretResult read = store.ReadSecret(key);
    EXPECT_EQ(read.Status, TSecretStatus::Ok) << read.Error.toStdString();
    EXPECT_EQ(read.Value, QStringLiteral("s3cret wörd"));
    EXPECT_EQ(store.ReadSecret(QStringLiteral("ftp://bob@ftp.example.org:21")).Status,
              TSecretStatus::NotFound);

    EXPECT_EQ(store.DeleteSecret(key).Status, TSecretStatus::Ok);
    EXPECT_EQ(store.ReadSecret(key).Status, TSecretStatus::NotFound);

    // Asked without waiting, the store answers later from the event loop, never within the
    // call; an asker gone by then hears nothing, and the store has done its part all the same.
    // (One test: QtKeychain keeps its first session bus for the process.)
    QObject asker;
    std::vector<TSecretResult> answers;
    // Runs one asynchronous call with a callback that stores the answer. It checks that nothing
    // came back during the call, waits up to 20 seconds, and returns the new answer or a default
    // result.
    const auto ask = [&](const std::function<void(TSecretStore::TAnswer)>& call) {
        const std::size_t before = answers.size();
        call([&](const TSecretResult& answer) { answers.push_back(answer); });
        EXPECT_EQ(answers.size(), before) << "answered within the call";
        EXPECT_TRUE(QTest::qWaitFor([&] { return answers.size() > before; }, 20000));
        return answers.size() > before ? answers.back() : TSecretResult{};
    };

    const TSecretResult sent =
        ask([&](auto answer) { store.WriteSecretAsync(key, QStringLiteral("s3cret wörd"), &asker, answer); });
    ASSERT_EQ(sent.Status, TSecretStatus::Ok) << sent.Error.toStdString();
    const TSecretResult heardBack = ask([&](auto answer) { store.ReadSecretAsync(key, &asker, answer); });
    EXPECT_EQ(heardBack.Status, TSecretStatus::Ok) << heardBack.Error.toStdString();
    EXPECT_EQ(heardBack.Value, QStringLiteral("s3cret wörd"));
    EXPECT_EQ(ask([&](auto answer) {
                  store.ReadSecretAsync(QStringLiteral("ftp://bob@ftp.example.org:21"), &asker, answer);
              }).Status,
              TSecretStatus::NotFound);

    bool heard = false;
    // The asker is destroyed right after the call. The delete must still happen, as the
    // synchronous reads show, while its callback never runs. The count of three answers shows that
    // no earlier asker heard again.
    auto leaving = std::make_unique<QObject>();
    store.DeleteSecretAsync(key, leaving.get(), [&](const TSecretResult&) { heard = true; });
    leaving.reset();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return store.ReadSecret(key).Status == TSecretStatus::NotFound; }, 20000));
    QTest::qWait(50);
    EXPECT_FALSE(heard);
    EXPECT_EQ(answers.size(), 3u);

    // With the keyring gone the store does not answer: that is no "not found".
    Keyring.terminate();
    ASSERT_TRUE(Keyring.waitForFinished(5000));
    ASSERT_TRUE(WaitForService(false));
    // Once the keyring has left the bus, the write fails as Unavailable with an error text, so
    // callers can tell a missing service from a missing secret.
    store.TimeoutMs = 20000;
    const TSecretResult gone = store.WriteSecret(key, QStringLiteral("x"));
    EXPECT_EQ(gone.Status, TSecretStatus::Unavailable);
    EXPECT_FALSE(gone.Error.isEmpty());
}
