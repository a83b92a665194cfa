#include "shell/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include "shell/open_request.h"

namespace {

// A client that sends nothing complete within this time is dropped.
constexpr int kRequestTimeoutMs = 3000;
constexpr char kAccepted = 'A';

}  // namespace

QString SingleInstanceSocketPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath("planimond.socket");
}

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
    if (request.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(request);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The running copy answers once it has the request.
    return socket.waitForReadyRead(timeoutMs) && socket.read(1) == QByteArray(1, kAccepted);
}

bool CSingleInstance::Listen()
{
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
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadable(socket); });
        QTimer::singleShot(kRequestTimeoutMs, socket, [socket] { socket->abort(); });
    }
}

void CSingleInstance::OnReadable(QLocalSocket* socket)
{
    QByteArray received = socket->property("received").toByteArray();
    // Never more than the longest request, however much the client sends.
    received.append(socket->read(kOpenRequestMaxBytes + 1 - received.size()));
    QStringList paths;
    switch (ParseOpenRequest(received, &paths)) {
    case OpenRequestParse::kIncomplete:
        socket->setProperty("received", received);
        return;
    case OpenRequestParse::kBad:
        socket->abort();
        return;
    case OpenRequestParse::kComplete:
        socket->write(QByteArray(1, kAccepted));
        socket->flush();
        socket->disconnectFromServer();
        m_onOpen(paths);
        return;
    }
}
