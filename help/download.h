#pragma once
// DownloadText: the body of an HTTP GET as bytes, fetched without blocking
// the window. No proxy, nothing kept in a cache, the agent name
// "vb wininet"; the reply's status is not examined. The fetch ends within an
// overall deadline, even against a server that trickles a byte now and then,
// and keeps at most a fixed number of bytes of the body.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace help {

inline constexpr int kDefaultDeadlineMs = 10000;
inline constexpr qint64 kBodyCap = 64 * 1024;

class DownloadText : public QObject {
    Q_OBJECT
public:
    DownloadText(QNetworkAccessManager* network, const QUrl& url, int deadlineMs = kDefaultDeadlineMs,
                 QObject* parent = nullptr);

signals:
    // Whatever arrived: the whole body, the part read before a failure, the
    // deadline or the cap, or nothing when the address cannot be opened.
    void finished(const QByteArray& body);

private:
    void readAvailable();
    void finish();

    QPointer<QNetworkReply> reply_;
    QTimer deadline_;
    QByteArray body_;
    bool done_ = false;
};

}  // namespace help
