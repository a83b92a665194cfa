// The single running copy. The first start listens on a local socket in a
// folder that only the user may reach; a later start hands its files to it as
// an open request (see open_request.h) and ends. Both ends first check that
// the other is a process of the same user and drop the connection otherwise.
// The running copy accepts nothing but one well-formed request, judged once
// the client has closed the connection; a connection that sends anything else,
// or takes too long, is dropped and nothing is opened.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QLocalServer;
class QLocalSocket;

// The socket's path: "planimond-<uid>.socket" in the runtime folder when that
// is the user's own (owned by the user, mode 0700, no symbolic link), else in
// a folder "planimond-<uid>" of the temporary folder that passes the same
// checks (made when missing); empty when there is no such folder, and the
// program then runs without a single instance.
QString SingleInstanceSocketPath();

// Whether the folder is a directory of this user's, mode 0700, reached
// without a symbolic link.
bool IsPrivateFolder(const QString& folder);

class CSingleInstance : public QObject {
public:
    // onOpen receives the files of each accepted request (perhaps none: the
    // user started the program again without files).
    explicit CSingleInstance(std::function<void(const QStringList&)> onOpen, QString socketPath = SingleInstanceSocketPath());
    ~CSingleInstance() override;
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // True when a running copy of this user took the files (absolute paths);
    // this copy should then end.
    bool ForwardToRunningCopy(const QStringList& paths, int timeoutMs = 2000) const;
    // Starts listening; false while another copy answers on the socket, or
    // without a socket path. A socket left by a copy that has ended is
    // replaced.
    bool Listen();

private:
    struct Request;
    void OnConnection();
    void OnReadable(QLocalSocket* socket, Request* request);
    void OnClosed(QLocalSocket* socket, Request* request);

    std::function<void(const QStringList&)> m_onOpen;
    QString m_path;
    QLocalServer* m_server;
};
