#pragma once

// A small HTTP/1.1 tile server on 127.0.0.1 for tests, on the thread that
// makes it (answers go out while the test spins an event loop).
//
//   Testing::TileServer server;                    // listens on a random port
//   loader.tile({server.urlTemplate(), 3, 4, 2});   // GET /3/4/2.png
//   Testing::TileServer::waitUntil([&] { return server.requestCount("/3/4/2.png") == 1; });
//
// Every GET of "/<z>/<x>/<y>.png" is answered with tileImage(z, x, y) as a PNG
// (256 x 256, its colour made from z, x and y; generation() is mixed in, so a
// changed generation serves different pictures). The globe's two tile sets
// are served too, laid out as zoom, row, column: "/national/<z>/<y>/<x>.png"
// and "/international/<z>/<y>/<x>.png" answer the same tileImage(z, x, y)
// (globeURLTemplate(set) is the template of set 0 or 1). Other paths get 404.
//
// What it answers can be set at any time:
//   setCacheControl("max-age=60")  sent as Cache-Control (empty: none)
//   setExpires("...")               sent as Expires (empty: none)
//   setETag("\"v1\"")               sent as ETag; a request whose If-None-Match
//                                   equals it gets 304 Not Modified
//   setLastModified("...")          sent as Last-Modified; a request whose
//                                   If-Modified-Since equals it gets 304
//   setStatus(404)                  every tile request gets this status, no body
//                                   (0: back to normal answers)
//   setBody("<html>")               every tile request gets status 200 with this
//                                   body instead of its picture (empty: the picture)
//   setDelayMs(200)                 each answer waits this long
//   setImageSize(QSize(256, 128))   pictures of this size instead of 256 x 256
//                                   (a server sending tiles the globe must drop)
//   setGeneration(n)                changes the pictures served
//   setDropConnections(true)        accepts each connection and closes it at
//                                   once, unanswered (a network that fails)
//   stop() / start(port())          closes the port and every connection (a
//                                   machine gone offline) / listens again
//
// What it saw: requestCount(path), totalRequests(), requests() (method, path,
// headers with lower-case names, milliseconds since the server was made, in
// order), maxInFlight() (most requests received and not yet answered at one
// time), connectionCount() (connections accepted, dropped ones included).
//
// waitUntil(condition, ms) spins the event loop until condition() is true or
// ms pass (real time; the run loop's virtual clock is not involved).

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace Testing {

class TileServer : public QObject {
public:
    struct Request {
        QByteArray method;
        QString path;
        QHash<QByteArray, QByteArray> headers; // lower-case names
        qint64 receivedMs = 0;                  // since the server was made
    };

    explicit TileServer(QObject* parent = nullptr) : QObject(parent)
    {
        clock_.start();
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) adopt(socket);
        });
        start();
    }
    ~TileServer() override { stop(); }

    // Listens on 127.0.0.1 at port (0: any free port). False when it cannot.
    bool start(quint16 port = 0)
    {
        if (server_.isListening()) return true;
        if (!server_.listen(QHostAddress::LocalHost, port)) return false;
        port_ = server_.serverPort();
        return true;
    }

    // Closes the port and drops every open connection, answered or not.
    void stop()
    {
        server_.close();
        const auto sockets = sockets_;
        sockets_.clear();
        for (QTcpSocket* socket : sockets) {
            socket->disconnect(this);
            socket->abort();
            socket->deleteLater();
        }
        buffers_.clear();
        pending_.clear();
        inFlight_ = 0;
    }

    bool isListening() const { return server_.isListening(); }
    quint16 port() const { return port_; }
    QString baseURL() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    QString urlTemplate() const { return baseURL() + QStringLiteral("/{z}/{x}/{y}.png"); }
    // The globe's tile set (0 national, 1 international), paths zoom, row, column.
    QString globeURLTemplate(int tileSet) const
    {
        return baseURL() + (tileSet == 1 ? QStringLiteral("/international") : QStringLiteral("/national")) +
               QStringLiteral("/{z}/{y}/{x}.png");
    }

    void setCacheControl(const QString& value) { cacheControl_ = value.toUtf8(); }
    void setExpires(const QString& value) { expires_ = value.toUtf8(); }
    void setETag(const QString& value) { etag_ = value.toUtf8(); }
    void setLastModified(const QString& value) { lastModified_ = value.toUtf8(); }
    void setStatus(int status) { status_ = status; }
    void setBody(const QByteArray& body) { body_ = body; }
    void setDelayMs(int ms) { delayMs_ = ms; }
    void setGeneration(int generation) { generation_ = generation; }
    void setDropConnections(bool drop) { dropConnections_ = drop; }
    void setImageSize(const QSize& size) { imageSize_ = size; }
    int generation() const { return generation_; }

    int requestCount(const QString& path) const { return counts_.value(path); }
    int totalRequests() const { return int(requests_.size()); }
    QList<Request> requests() const { return requests_; }
    int maxInFlight() const { return maxInFlight_; }
    int connectionCount() const { return connections_; }

    // The picture served for a tile.
    static QImage tileImage(int z, int x, int y, int generation = 0, QSize size = QSize(256, 256))
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor((z * 40 + generation * 90) % 256, (x * 37) % 256, (y * 53 + generation * 20) % 256));
        return image;
    }
    static QByteArray tilePNG(int z, int x, int y, int generation = 0, QSize size = QSize(256, 256))
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        tileImage(z, x, y, generation, size).save(&buffer, "PNG");
        return bytes;
    }

    static bool waitUntil(const std::function<bool()>& condition, int ms = 5000)
    {
        QDeadlineTimer deadline(ms);
        while (!condition()) {
            if (deadline.hasExpired()) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(1);
        }
        return true;
    }

private:
    void adopt(QTcpSocket* socket)
    {
        connections_ += 1;
        if (dropConnections_) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        sockets_.append(socket);
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            sockets_.removeAll(socket);
            buffers_.remove(socket);
            inFlight_ -= pending_.take(socket);
            socket->deleteLater();
        });
    }

    void readFrom(QTcpSocket* socket)
    {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0) return;
            const QByteArray head = buffer.left(end);
            buffer.remove(0, end + 4); // GET requests carry no body
            const QList<QByteArray> lines = head.split('\n');
            const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
            Request request;
            request.method = requestLine.value(0);
            request.path = QString::fromUtf8(requestLine.value(1));
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            request.receivedMs = clock_.elapsed();
            requests_.append(request);
            counts_[request.path] += 1;
            inFlight_ += 1;
            pending_[socket] += 1;
            maxInFlight_ = std::max(maxInFlight_, inFlight_);
            const QByteArray answer = answerFor(request);
            QPointer<QTcpSocket> target(socket);
            auto send = [this, target, answer] {
                if (!target || !sockets_.contains(target.data())) return;
                inFlight_ -= 1;
                pending_[target.data()] -= 1;
                target->write(answer);
            };
            if (delayMs_ > 0)
                QTimer::singleShot(delayMs_, this, send);
            else
                send();
        }
    }

    QByteArray answerFor(const Request& request) const
    {
        int status = 200;
        QByteArray body;
        const QList<QString> parts = request.path.split(u'/');
        bool ok[3] = {false, false, false};
        int z = 0, x = 0, y = 0;
        if (parts.size() == 4 && parts[3].endsWith(QStringLiteral(".png"))) {
            z = parts[1].toInt(&ok[0]);
            x = parts[2].toInt(&ok[1]);
            y = parts[3].chopped(4).toInt(&ok[2]);
        } else if (parts.size() == 5 && parts[4].endsWith(QStringLiteral(".png")) &&
                   (parts[1] == QLatin1String("national") || parts[1] == QLatin1String("international"))) {
            // The globe's layout: zoom, row, column.
            z = parts[2].toInt(&ok[0]);
            y = parts[3].toInt(&ok[2]);
            x = parts[4].chopped(4).toInt(&ok[1]);
        }
        if (request.method != "GET" || !(ok[0] && ok[1] && ok[2]))
            status = 404;
        else if (status_ != 0)
            status = status_;
        else if (!etag_.isEmpty() && request.headers.value("if-none-match") == etag_)
            status = 304;
        else if (!lastModified_.isEmpty() && request.headers.value("if-modified-since") == lastModified_)
            status = 304;
        else
            body = body_.isEmpty() ? tilePNG(z, x, y, generation_, imageSize_) : body_;

        QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
        if (status == 200 || status == 304) {
            if (!cacheControl_.isEmpty()) answer += "Cache-Control: " + cacheControl_ + "\r\n";
            if (!expires_.isEmpty()) answer += "Expires: " + expires_ + "\r\n";
            if (!etag_.isEmpty()) answer += "ETag: " + etag_ + "\r\n";
            if (!lastModified_.isEmpty()) answer += "Last-Modified: " + lastModified_ + "\r\n";
        }
        if (status == 200) answer += "Content-Type: image/png\r\n";
        if (status != 304) answer += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        answer += "\r\n" + body;
        return answer;
    }

    static QByteArray reason(int status)
    {
        switch (status) {
        case 200: return "OK";
        case 304: return "Not Modified";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
        }
    }

    QTcpServer server_;
    quint16 port_ = 0;
    QList<QTcpSocket*> sockets_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    QHash<QTcpSocket*, int> pending_; // answers not yet sent, per connection
    QByteArray cacheControl_, expires_, etag_, lastModified_;
    QByteArray body_;
    int status_ = 0;
    int delayMs_ = 0;
    int generation_ = 0;
    QList<Request> requests_;
    QHash<QString, int> counts_;
    int inFlight_ = 0;
    int maxInFlight_ = 0;
    int connections_ = 0;
    bool dropConnections_ = false;
    QSize imageSize_{256, 256};
    QElapsedTimer clock_;
};

} // namespace Testing
