#include "UploadServers.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Milliseconds a server may take to show it is up before its constructor stops it and throws.
constexpr int kStartMs = 15000;

QString Q8(const std::string& text) {
    return QString::fromStdString(text);
}

// Drains both output channels together, so an error message includes whatever the process wrote on
// either.
std::string Output(QProcess& process) {
    return (process.readAllStandardOutput() + process.readAllStandardError()).toStdString();
}

void WriteText(const std::string& path, const std::string& text) {
    QFile file(Q8(path));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), qint64(text.size())) != qint64(text.size()))
        throw std::runtime_error("cannot write " + path);
}

// A failed socket() counts as not listening. The socket is closed whether the connect succeeded or
// not.
bool Listening(int port) {
    const int socketFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    const bool connected =
        socketFd >= 0 && ::connect(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (socketFd >= 0)
        ::close(socketFd);
    return connected;
}

// Asks the process to end first. If it is still running after 5000 ms it is killed and given
// another 5000 ms, so Stop waits about ten seconds at most.
void Stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

void RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // A timeout after 60 seconds, a crash or a nonzero exit code all throw, with the program's
    // output and Qt's error text appended.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        throw std::runtime_error(program.toStdString() + " failed: " + Output(process) +
                                 process.errorString().toStdString());
}

int FreeLoopbackPort() {
    const int socketFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The address keeps port 0, so bind lets the kernel choose a free port, and getsockname reads
    // it back. The socket is closed before returning, which releases the port for the caller to
    // use.
    if (socketFd < 0 || ::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no free port on 127.0.0.1");
    ::close(socketFd);
    return ntohs(address.sin_port);
}

TTestCertificate::TTestCertificate(const std::string& folder)
    : CertFile(folder + "/cert.pem"), KeyFile(folder + "/key.pem") {
    RunTool("openssl",
            {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
             "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", Q8(KeyFile), "-out", Q8(CertFile)});
}

TFtpTestServer::TFtpTestServer(const std::string& root, const std::string& user, const std::string& password,
                               TOptions options) {
    QStringList arguments{QStringLiteral(QUORVEL_FTP_SERVER_SCRIPT),
                          "--root",
                          Q8(root),
                          "--user",
                          Q8(user),
                          "--password",
                          Q8(password)};
    // Each option adds its switch only when set. Refuse always brings EventsFile along, and byte
    // counts of 0 leave dropping and stalling off.
    if (options.Tls)
        arguments << "--tls" << Q8(options.Tls->CertFile) << Q8(options.Tls->KeyFile);
    if (!options.Refuse.empty())
        arguments << "--refuse" << Q8(options.Refuse) << "--events" << Q8(options.EventsFile);
    if (options.DropAfterBytes > 0)
        arguments << "--drop" << QString::number(options.DropAfterBytes);
    if (options.StallAfterBytes > 0)
        arguments << "--stall" << QString::number(options.StallAfterBytes);
    // Debian's pyftpdlib belongs to the system's interpreter.
    FProcess.start(QStringLiteral("/usr/bin/python3"), arguments);
    QElapsedTimer clock;
    clock.start();
    QByteArray first;
    // Reads standard output until a whole line arrives, the process exits or kStartMs passes.
    // Waiting in 200 ms steps means a process that has died ends the loop early instead of holding
    // it for the whole time.
    while (!first.contains('\n') && clock.elapsed() < kStartMs && FProcess.state() != QProcess::NotRunning) {
        FProcess.waitForReadyRead(200);
        first += FProcess.readAllStandardOutput();
    }
    if (!first.startsWith("PORT ")) {
        Stop(FProcess);
        throw std::runtime_error("the FTP test server did not start: " + first.toStdString() +
                                 Output(FProcess) + FProcess.errorString().toStdString());
    }
    // The port is the text after the five characters "PORT ": for example, "PORT 40123\n" gives
    // 40123.
    FPort = first.mid(5).trimmed().toInt();
}

TFtpTestServer::~TFtpTestServer() {
    Stop(FProcess);
}

TSshTestServer::TSshTestServer(const std::string& folder, const std::string& home,
                               const std::string& sftpOptions)
    : FFolder(folder) {
    QDir().mkpath(Q8(home + "/.ssh"));
    // Both keys are ed25519 with no passphrase: the host key stays in folder, and the user's key
    // goes under home/.ssh. The user key's public half becomes the only authorised key.
    RunTool("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", Q8(folder + "/host_key")});
    RunTool("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", Q8(home + "/.ssh/id_ed25519")});
    QFile::copy(Q8(home + "/.ssh/id_ed25519.pub"), Q8(folder + "/authorized_keys"));
    // sshd wants its privilege separation folder, which a fresh container may lack.
    if (!QDir("/run/sshd").exists() && !QDir().mkpath("/run/sshd"))
        throw std::runtime_error("cannot make /run/sshd for sshd");
    FPort = FreeLoopbackPort();
    // The server listens on loopback only, with passwords, keyboard-interactive login and PAM off,
    // so only the generated key can log in. StrictModes no stops sshd from rejecting key files
    // because of the test folder's permissions.
    const std::string config = "ListenAddress 127.0.0.1\n"
                               "HostKey " +
                               folder +
                               "/host_key\n"
                               "AuthorizedKeysFile " +
                               folder +
                               "/authorized_keys\n"
                               "PidFile none\n"
                               "StrictModes no\n"
                               "UsePAM no\n"
                               "PasswordAuthentication no\n"
                               "KbdInteractiveAuthentication no\n"
                               "PermitRootLogin prohibit-password\n"
                               "Subsystem sftp internal-sftp " +
                               sftpOptions +
                               "\n"
                               "LogLevel VERBOSE\n";
    WriteText(folder + "/sshd_config", config);
    const std::string hostKey = ReadBytes(folder + "/host_key.pub");
    WriteText(home + "/.ssh/known_hosts", "[127.0.0.1]:" + std::to_string(FPort) + " " + hostKey);
    // -D keeps sshd in the foreground as this child process, and -e sends its log to standard
    // error, where Output reads it if starting fails.
    FProcess.start("/usr/sbin/sshd",
                   {"-D", "-e", "-f", Q8(folder + "/sshd_config"), "-p", QString::number(FPort)});
    QElapsedTimer clock;
    clock.start();
    // Tries a connection every 100 ms and returns as soon as one succeeds. If sshd exits or
    // kStartMs passes first, it is stopped and the constructor throws.
    while (clock.elapsed() < kStartMs && FProcess.state() != QProcess::NotRunning) {
        if (Listening(FPort))
            return;
        FProcess.waitForFinished(100);
    }
    Stop(FProcess);
    throw std::runtime_error("sshd did not start: " + Output(FProcess) +
                             FProcess.errorString().toStdString());
}

TSshTestServer::~TSshTestServer() {
    Stop(FProcess);
}

std::string TSshTestServer::ForeignKnownHostsLine() const {
    // The key is made in the server's own folder, so the returned line lists a host key that the
    // running sshd does not present.
    RunTool("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", Q8(FFolder + "/foreign_key")});
    return "[127.0.0.1]:" + std::to_string(FPort) + " " + ReadBytes(FFolder + "/foreign_key.pub");
}
