// The other end of a local socket for the tests of the second start, run as
// another user:
//   socket_peer listen SOCKET OUT
//     listens at SOCKET (OUT.ready appears once it does), takes one connection
//     within 20 s, answers "A" to its first bytes as a running copy would,
//     and writes everything received until the other end closes to OUT.
//   socket_peer send SOCKET REQUEST OUT
//     connects to SOCKET, sends the bytes of the file REQUEST, waits up to
//     2 s for an answer, closes and writes the answer (perhaps none) to OUT;
//     exits with 2 when it cannot connect.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

bool Address(const char* path, sockaddr_un* address)
{
    *address = {};
    address->sun_family = AF_UNIX;
    if (std::strlen(path) >= sizeof address->sun_path)
        return false;
    std::strcpy(address->sun_path, path);
    return true;
}

bool Readable(int socket, int timeoutMs)
{
    pollfd wait{.fd = socket, .events = POLLIN, .revents = 0};
    return poll(&wait, 1, timeoutMs) == 1;
}

// Everything until the other end closes, or until nothing came for timeoutMs;
// the first bytes are answered when answer is set.
std::string Receive(int socket, int timeoutMs, bool answer)
{
    std::string received;
    char buffer[4096];
    while (Readable(socket, timeoutMs)) {
        const ssize_t n = read(socket, buffer, sizeof buffer);
        if (n <= 0)
            break;
        if (answer && received.empty() && write(socket, "A", 1) != 1)
            break;
        received.append(buffer, static_cast<size_t>(n));
    }
    return received;
}

void Write(const std::string& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

int Listen(const char* path, const std::string& out)
{
    sockaddr_un address{};
    const int server = socket(AF_UNIX, SOCK_STREAM, 0);
    if (server < 0 || !Address(path, &address) ||
        bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(server, 4) != 0)
        return 1;
    Write(out + ".ready", "");
    if (!Readable(server, 20000))
        return 1;
    const int client = accept(server, nullptr, nullptr);
    if (client < 0)
        return 1;
    Write(out, Receive(client, 5000, true));
    close(client);
    close(server);
    unlink(path);
    return 0;
}

int Send(const char* path, const char* requestFile, const std::string& out)
{
    std::ifstream in(requestFile, std::ios::binary);
    const std::string request{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    sockaddr_un address{};
    const int server = socket(AF_UNIX, SOCK_STREAM, 0);
    if (server < 0 || !Address(path, &address) ||
        connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return 2;
    if (write(server, request.data(), request.size()) != static_cast<ssize_t>(request.size()))
        return 1;
    std::string answer;
    char byte = 0;
    if (Readable(server, 2000) && read(server, &byte, 1) == 1)
        answer.push_back(byte);
    close(server);
    Write(out, answer);
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "listen" && argc == 4)
        return Listen(argv[2], argv[3]);
    if (mode == "send" && argc == 5)
        return Send(argv[2], argv[3], argv[4]);
    return 64;
}
