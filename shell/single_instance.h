// The single running copy. The first start listens on a local socket in the
// user's runtime folder, which only the user may reach; a later start hands
// its files to it as an open request (see open_request.h) and ends. The
// running copy accepts nothing else: a connection that sends anything but one
// well-formed request, or takes too long, is dropped.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QLocalServer;
class QLocalSocket;

// The socket's path: planimond.socket in the runtime folder.
QString SingleInstanceSocketPath();

class CSingleInstance : public QObject {
public:
    // onOpen receives the files of each accepted request (perhaps none: the
    // user started the program again without files).
    explicit CSingleInstance(std::function<void(const QStringList&)> onOpen, QString socketPath = SingleInstanceSocketPath());
    ~CSingleInstance() override;
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // True when a running copy took the files (absolute paths); this copy
    // should then end.
    bool ForwardToRunningCopy(const QStringList& paths, int timeoutMs = 2000) const;
    // Starts listening; false while another copy answers on the socket. A
    // socket left by a copy that has ended is replaced.
    bool Listen();

private:
    void OnConnection();
    void OnReadable(QLocalSocket* socket);

    std::function<void(const QStringList&)> m_onOpen;
    QString m_path;
    QLocalServer* m_server;
};
