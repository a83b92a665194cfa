#include "shell/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/open_request.h"

namespace {

// A client that has not closed within this time is dropped.
constexpr int kRequestTimeoutMs = 3000;
constexpr char kAccepted = 'A';

QString UserTag()
{
    return "planimond-" + QString::number(geteuid());
}

// Whether the process at the other end of the connection runs as this user.
bool PeerIsThisUser(const QLocalSocket& socket)
{
    const qintptr descriptor = socket.socketDescriptor();
    ucred peer{};
    socklen_t size = sizeof peer;
    return descriptor >= 0 &&
           getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           size == sizeof peer && peer.uid == geteuid();
}

}  // namespace

bool IsPrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat info {};
    return !path.isEmpty() && lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == geteuid() && (info.st_mode & 07777) == 0700;
}

QString SingleInstanceSocketPath()
{
    const QString name = UserTag() + ".socket";
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && IsPrivateFolder(runtime))
        return QDir(runtime).filePath(name);
    // A folder that someone else made under this name is never used.
    const QString own = QDir(QDir::tempPath()).filePath(UserTag());
    const QByteArray path = QFile::encodeName(own);
    if (mkdir(path.constData(), 0700) == 0)
        chmod(path.constData(), 0700);  // whatever the umask took away
    return IsPrivateFolder(own) ? QDir(own).filePath(name) : QString();
}

// What one connection has sent so far; over once it was dropped or taken.
struct CSingleInstance::Request {
    OpenRequestReader reader;
    bool answered = false;
    bool over = false;
};

CSingleInstance::CSingleInstance(std::function<void(const QStringList&)> onOpen, QString socketPath)
    : m_onOpen(std::move(onOpen)), m_path(std::move(socketPath)), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] { OnConnection(); });
}

CSingleInstance::~CSingleInstance()
{
    m_server->close();
}

bool CSingleInstance::ForwardToRunningCopy(const QStringList& paths, int timeoutMs) const
{
    const QByteArray request = MakeOpenRequest(paths);
    if (m_path.isEmpty() || request.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_path);
    // Nothing goes to a listener of another user.
    if (!socket.waitForConnected(timeoutMs) || !PeerIsThisUser(socket))
        return false;
    socket.write(request);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The running copy answers once it has the whole request, and takes it
    // when this end closes.
    const bool accepted = socket.waitForReadyRead(timeoutMs) && socket.read(1) == QByteArray(1, kAccepted);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return accepted;
}

bool CSingleInstance::Listen()
{
    if (m_path.isEmpty())
        return false;
    // Qt puts a user-only socket in place by renaming it over the path, so a
    // copy that answers there is asked first; a socket that does not answer
    // is left from one that ended and is replaced.
    QLocalSocket probe;
    probe.connectToServer(m_path);
    if (probe.waitForConnected(500))
        return false;
    QLocalServer::removeServer(m_path);
    return m_server->listen(m_path);
}

void CSingleInstance::OnConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsThisUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto request = std::make_shared<Request>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, request] { OnReadable(socket, request.get()); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, request] { OnClosed(socket, request.get()); });
        QTimer::singleShot(kRequestTimeoutMs, socket, [socket, request] {
            request->over = true;
            socket->abort();
        });
    }
}

void CSingleInstance::OnReadable(QLocalSocket* socket, Request* request)
{
    if (request->over)
        return;
    switch (OpenRequestFeed(&request->reader, socket->read(kOpenRequestMaxBytes + 1))) {
    case OpenRequestParse::kIncomplete:
        return;
    case OpenRequestParse::kBad:
        request->over = true;
        socket->abort();
        return;
    case OpenRequestParse::kComplete:
        if (!request->answered) {
            socket->write(QByteArray(1, kAccepted));
            socket->flush();
            request->answered = true;
        }
        return;
    }
}

void CSingleInstance::OnClosed(QLocalSocket* socket, Request* request)
{
    // Bytes that came with the close count as well.
    if (socket->bytesAvailable() > 0)
        OnReadable(socket, request);
    if (request->over)
        return;
    request->over = true;
    QStringList paths;
    if (OpenRequestFinish(request->reader, &paths) == OpenRequestParse::kComplete)
        m_onOpen(paths);
}
