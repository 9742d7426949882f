/*
 * Fetches one URL and reports whatever bytes arrived through a single finished signal. The
 * constructor starts the request and an overall timer; the reply's end, the timer and a full body_
 * all lead to finish(), where done_ lets only the first one through.
 */
#include "help/download.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace help {

DownloadText::DownloadText(QNetworkAccessManager* network, const QUrl& url, int deadlineMs, QObject* parent)
    : QObject(parent)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("vb wininet"));
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    request.setTransferTimeout(deadlineMs);

    // The request's transfer timeout starts again whenever bytes move, so this timer alone bounds
    // the whole fetch.
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, &DownloadText::finish);
    deadline_.start(deadlineMs);

    reply_ = network->get(request);
    reply_->setReadBufferSize(kBodyCap);
    connect(reply_, &QNetworkReply::readyRead, this, &DownloadText::readAvailable);
    connect(reply_, &QNetworkReply::finished, this, &DownloadText::finish);
}

void DownloadText::readAvailable()
{
    if (!reply_ || done_) return;
    const qint64 room = kBodyCap - body_.size();
    if (room > 0) body_.append(reply_->read(room));
    // The cap: a longer body, or a length announced and never sent, ends here.
    if (body_.size() >= kBodyCap) finish();
}

void DownloadText::finish()
{
    if (done_) return;
    done_ = true;
    deadline_.stop();
    if (reply_) {
        // abort() can make the reply emit finished, so the reply is cut off from this object
        // first.
        disconnect(reply_, nullptr, this, nullptr);
        // Bytes not yet taken by readAvailable() are still picked up here, up to the cap.
        if (reply_->isOpen() && body_.size() < kBodyCap) {
            body_.append(reply_->read(kBodyCap - body_.size()));
        }
        reply_->abort();
        reply_->deleteLater();
    }
    emit finished(body_);
}

}  // namespace help
