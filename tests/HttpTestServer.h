#pragma once

// A small HTTP server for the link checker's tests, on a loopback address of the test's own.
// Each path answers by a rule the test gives; the server keeps what it was asked, in order, and
// how many connections it held unanswered at once.

#include "Fixture.h"

#include <QEventLoop>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace zelm::test {

struct HttpAnswer
{
    int status = 200;
    QByteArray headers; // extra header lines, each ending in CR LF
    int delayMs = 0;
    bool stall = false; // never answer
    int gate = 0;       // held until this many gated requests are held, then all answered
    QByteArray body;    // what a GET gets; a small page when empty
    int dripMs = 0;     // the answer sent one byte at a time, this far apart
    bool headersAtOnce =
        false; // with dripMs: the status and headers at once, only the body dripped
};

class HttpTestServer : public QObject
{
public:
    /** The rule: the answer to a method and path, told how often that path was asked before. */
    using Rule =
        std::function<HttpAnswer(const QByteArray& method, const QByteArray& path, int asked)>;

    explicit HttpTestServer(Rule rule, const QHostAddress& address = QHostAddress::LocalHost)
        : m_rule(std::move(rule))
    {
        m_server.listen(address, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    QString base() const
    {
        return QStringLiteral("http://%1:%2").arg(m_server.serverAddress().toString()).arg(port());
    }
    int requests() const { return m_requests; }
    int asked(const QByteArray& method, const QByteArray& path) const
    {
        return m_asked.value(method + ' ' + path);
    }
    int askedPath(const QByteArray& path) const { return m_pathAsked.value(path); }
    int mostAtOnce() const { return m_mostAtOnce; }
    /** Every request in the order it came, as "METHOD /path". */
    const QList<QByteArray>& log() const { return m_log; }
    /** Every request's line and headers in the order they came, each line ending in CR LF. */
    const QList<QByteArray>& heads() const { return m_heads; }

private:
    void serve(QTcpSocket* socket)
    {
        // A connection counts from its accepting to its answer: a client that opens one more
        // than it may shows here even before it sends its request.
        m_mostAtOnce = std::max(m_mostAtOnce, ++m_atOnce);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> first = buffer->left(buffer->indexOf("\r\n")).split(' ');
            m_heads.append(buffer->left(end + 2));
            buffer->clear();
            if (first.size() < 2)
                return;
            answer(socket, first.at(0), first.at(1));
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    void answer(QTcpSocket* socket, const QByteArray& method, const QByteArray& path)
    {
        ++m_requests;
        const int before = m_pathAsked.value(path);
        ++m_asked[method + ' ' + path];
        ++m_pathAsked[path];
        m_log.append(method + ' ' + path);
        const HttpAnswer answer = m_rule(method, path, before);
        if (answer.stall)
            return; // held until the client gives up
        if (answer.gate > 0) {
            // Answered only once the client has this many open together: a client that keeps
            // to fewer waits for ever, one that opens more shows in mostAtOnce().
            m_gated.push_back(respond(socket, method, answer));
            if (int(m_gated.size()) >= answer.gate) {
                const std::vector<std::function<void()>> open = std::move(m_gated);
                m_gated.clear();
                for (const auto& send : open)
                    send();
            }
            return;
        }
        const std::function<void()> send = respond(socket, method, answer);
        if (answer.delayMs > 0)
            QTimer::singleShot(answer.delayMs, this, send);
        else
            send();
    }

    // The answer, sent when called.
    std::function<void()> respond(QTcpSocket* socket, const QByteArray& method,
                                  const HttpAnswer& answer)
    {
        QPointer<QTcpSocket> guarded(socket);
        return [this, guarded, method, answer] {
            --m_atOnce;
            if (!guarded)
                return;
            const QByteArray full =
                answer.body.isEmpty() ? QByteArray("<html></html>") : answer.body;
            const QByteArray body = method == "HEAD" ? QByteArray() : full;
            const QByteArray bytes = "HTTP/1.1 " + QByteArray::number(answer.status) +
                                     " Status\r\n" + answer.headers +
                                     "Content-Length: " + QByteArray::number(full.size()) +
                                     "\r\nConnection: close\r\n\r\n" + body;
            if (answer.dripMs > 0) {
                const qsizetype head = answer.headersAtOnce ? bytes.size() - body.size() : 0;
                guarded->write(bytes.left(head));
                drip(guarded, bytes.mid(head), answer.dripMs);
                return;
            }
            guarded->write(bytes);
            guarded->disconnectFromHost();
        };
    }

    // Sends one byte, then the rest one byte a tick later, while the client stays.
    void drip(QPointer<QTcpSocket> socket, QByteArray bytes, int tickMs)
    {
        if (!socket || bytes.isEmpty())
            return;
        socket->write(bytes.left(1));
        QTimer::singleShot(tickMs, this, [this, socket, rest = bytes.mid(1), tickMs] {
            drip(socket, rest, tickMs);
        });
    }

    Rule m_rule;
    QTcpServer m_server;
    int m_requests = 0;
    int m_atOnce = 0;
    int m_mostAtOnce = 0;
    std::vector<std::function<void()>> m_gated;
    QHash<QByteArray, int> m_asked;
    QHash<QByteArray, int> m_pathAsked;
    QList<QByteArray> m_log;
    QList<QByteArray> m_heads;
};

inline HttpAnswer answerWith(int status, const QByteArray& headers = {}, int delayMs = 0,
                             bool stall = false)
{
    return {status, headers, delayMs, stall, 0, {}, 0};
}

} // namespace zelm::test
