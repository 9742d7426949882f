// The Help menu against a real HTTP server on 127.0.0.1 that the test runs:
// the update check with its dialog, and the about box with its links.

#include <QDesktopServices>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <cstring>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>

#include "help/download.h"
#include "tests/editorfixture.h"

namespace {

// A small HTTP server that answers every request in one way.
class TestServer : public QTcpServer {
public:
    // Body, NotFound, Pieces and RedirectLoop close the connection after their answer. Silent,
    // Trickle, Endless and LyingLength never do, so the client's own deadline or size limit has to
    // end those.
    enum class Mode { Body, Pieces, NotFound, Silent, Trickle, Endless, LyingLength, RedirectLoop };
    Mode mode = Mode::Body;
    QByteArray body;
    // Counts accepted connections, so a test can prove that a second check opened none.
    int connections = 0;
    // Bytes from every connection are appended and nothing clears them. A test that makes a single
    // check can therefore read its request from the very start of this.
    QByteArray lastRequest;

    // With no port given the system picks a free one, which base() reads back.
    TestServer() { listen(QHostAddress::LocalHost); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

protected:
    // Takes the descriptor itself, so nothing lands in the queue of nextPendingConnection(). The
    // socket is a child of the server and goes with it at the latest.
    void incomingConnection(qintptr handle) override
    {
        auto* s = new QTcpSocket(this);
        s->setSocketDescriptor(handle);
        ++connections;
        connect(s, &QTcpSocket::readyRead, s, [this, s] {
            lastRequest += s->readAll();
            // A request may arrive in several reads, so the answer waits for the blank line that
            // ends the headers. The property sits on the socket and keeps later reads from
            // answering twice.
            if (lastRequest.contains("\r\n\r\n") && !s->property("answered").toBool()) {
                s->setProperty("answered", true);
                answer(s);
            }
        });
    }

private:
    // A negative length leaves out Content-Length, so the client can only take the closing of the
    // connection as the end of the body.
    static QByteArray headers(const char* status, qint64 length)
    {
        QByteArray h = QByteArray("HTTP/1.1 ") + status + "\r\nContent-Type: text/plain\r\nConnection: close\r\n";
        if (length >= 0) h += "Content-Length: " + QByteArray::number(length) + "\r\n";
        return h + "\r\n";
    }

    // Runs once per socket. disconnectFromHost() still sends what is waiting to be written, so
    // closing right after write() loses nothing.
    void answer(QTcpSocket* s)
    {
        switch (mode) {
        case Mode::Body:
            s->write(headers("200 OK", body.size()) + body);
            s->disconnectFromHost();
            break;
        case Mode::NotFound:
            s->write(headers("404 Not Found", body.size()) + body);
            s->disconnectFromHost();
            break;
        case Mode::Pieces: {
            s->write(headers("200 OK", body.size()));
            auto* t = new QTimer(s);
            // The lambda's own copies are const, so the count of bytes sent lives behind a shared
            // pointer. A 300-byte body goes out as eight pieces of 37 and one of 4, in about 180
            // ms.
            auto sent = std::make_shared<int>(0);
            connect(t, &QTimer::timeout, s, [s, t, sent, this] {
                const QByteArray piece = body.mid(*sent, 37);
                *sent += piece.size();
                s->write(piece);
                if (*sent >= body.size()) {
                    t->stop();
                    s->disconnectFromHost();
                }
            });
            t->start(20);
            break;
        }
        // The connection stays open without a single byte.
        case Mode::Silent:
            break;
        case Mode::Trickle: {
            // At one byte every 200 ms the promised 100000 would take over five hours, so data
            // keeps coming but the body never completes. The timer is a child of the socket and
            // stops with it.
            s->write(headers("200 OK", 100000));
            auto* t = new QTimer(s);
            connect(t, &QTimer::timeout, s, [s] { s->write("x"); });
            t->start(200);
            break;
        }
        case Mode::Endless: {
            s->write(headers("200 OK", -1));
            const QByteArray chunk(16384, 'e');
            // Each time bytes leave, another chunk is added, but only while less than 64 KiB is
            // waiting. Without that bound the buffer could grow faster than the client reads.
            connect(s, &QTcpSocket::bytesWritten, s, [s, chunk] {
                if (s->bytesToWrite() < 65536) s->write(chunk);
            });
            s->write(chunk);
            break;
        }
        case Mode::LyingLength:
            // Promises 50000000 bytes, sends 100 and keeps the connection open, so the client goes
            // on waiting for the rest.
            s->write(headers("200 OK", 50000000) + QByteArray(100, 'L'));
            break;
        case Mode::RedirectLoop:
            // Location is the path the update check itself asks for, so a client that follows it
            // gets this same answer again.
            s->write("HTTP/1.1 302 Found\r\nLocation: /Apps/Ardelle%20Loomwright.txt\r\nContent-Length: 0\r\n"
                     "Connection: close\r\n\r\n");
            s->disconnectFromHost();
            break;
        }
    }
};

// Stands in for the desktop's browser and mail program.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Has to be a slot, since QDesktopServices calls it by the name given in init().
    void open(const QUrl& url) { opened << url; }
};

// Runs "检查更新" and waits until the dialog shows its text.
bool runUpdateCheck(EditorFixture& f)
{
    // The spy is made before the action is triggered, so it is listening before the check starts.
    // The result is false when no answer was shown within ten seconds.
    QSignalSpy done(&f.editor->help, &help::HelpMenu::updateShown);
    f.window().updateAction()->trigger();
    return done.wait(10000);
}

// Without a dialog it returns a text no caption can equal, so the comparison fails instead of a
// null pointer being followed.
QString captionOf(EditorFixture& f)
{
    return f.editor->help.updateDialog() ? f.editor->help.updateDialog()->caption()->text() : QString("<no dialog>");
}

// A reply whose whole body is already there when it says it is finished,
// without ever saying that something can be read: as a reply that arrived
// in one piece together with its end.
class WholeReply : public QNetworkReply {
public:
    WholeReply(const QNetworkRequest& request, QByteArray body, QObject* parent) : QNetworkReply(parent), body_(std::move(body))
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::GetOperation);
        // Unbuffered, so reads go straight to readData() and at_ alone says how much is left.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        // The end is announced from the event loop, after get() has returned the reply, so the
        // caller has time to connect to it. readyRead is deliberately never emitted, so only a
        // reader that also reads on finished gets the body.
        QTimer::singleShot(0, this, [this] {
            setFinished(true);
            emit finished();
        });
    }
    // Pure virtual in the base class; there is no transfer here to stop.
    void abort() override {}
    qint64 bytesAvailable() const override { return body_.size() - at_ + QIODevice::bytesAvailable(); }
    bool isSequential() const override { return true; }

protected:
    // Hands out the body from at_ on and returns -1 once it is used up. For "v0.5\r\n" a large
    // read gives 6 bytes and moves at_ to 6, and the next one gives -1.
    qint64 readData(char* data, qint64 max) override
    {
        const qint64 n = std::min<qint64>(max, body_.size() - at_);
        if (n <= 0) return at_ >= body_.size() ? -1 : 0;
        std::memcpy(data, body_.constData() + at_, size_t(n));
        at_ += n;
        return n;
    }

private:
    QByteArray body_;
    // Bytes already read, from 0 up to the size of body_.
    qint64 at_ = 0;
};

// Answers any request with the same body and opens no connection.
class WholeReplyNetwork : public QNetworkAccessManager {
public:
    explicit WholeReplyNetwork(QByteArray body) : body_(std::move(body)) {}

protected:
    QNetworkReply* createRequest(Operation, const QNetworkRequest& request, QIODevice*) override
    {
        // The manager is the parent, so a reply nobody deletes goes with it.
        return new WholeReply(request, body_, this);
    }

private:
    QByteArray body_;
};

}  // namespace

class HelpTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around every test function, and around each data row of
    // updateCheck.
    void init();
    void cleanup();
    void updateCheck_data();
    void updateCheck();
    void endlessBodyStopsAtTheCap();
    void bodyThatCameWithTheEndIsKept();
    void refusedConnection();
    void requestIsAPlainGet();
    void windowGoesOnWhileChecking();
    void twoChecksOneDialog();
    void downloadAndClose();
    void closeBoxUnloadsDialog();
    void aboutBox();

private:
    UrlCatcher* catcher_ = nullptr;
};

// URL handlers hold for the whole process. Each test gets a new catcher, so its list starts empty.
void HelpTest::init()
{
    catcher_ = new UrlCatcher;
    QDesktopServices::setUrlHandler("http", catcher_, "open");
    QDesktopServices::setUrlHandler("mailto", catcher_, "open");
}

void HelpTest::cleanup()
{
    // The handlers are removed before the catcher is deleted, or QDesktopServices would keep a
    // pointer to a dead object.
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("mailto");
    delete catcher_;
}

void HelpTest::bodyThatCameWithTheEndIsKept()
{
    WholeReplyNetwork network("v0.5\r\n");
    // The address is never contacted, since the network object makes up the reply itself.
    help::DownloadText download(&network, QUrl("http://127.0.0.1:9/Apps/x.txt"), 5000);
    QSignalSpy done(&download, &help::DownloadText::finished);
    QVERIFY(done.wait(5000));
    QCOMPARE(done.first().first().toByteArray(), QByteArray("v0.5\r\n"));
}

void HelpTest::updateCheck_data()
{
    // The mode travels as an int because a test column needs a type known to Qt's meta-type
    // system; updateCheck() casts it back.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("shown");  // "<prefix:N>" for N bytes of one letter
    using M = TestServer::Mode;
    QTest::newRow("0.5") << int(M::Body) << QByteArray("0.5") << QByteArray("0.5");
    QTest::newRow("running version") << int(M::Body) << QByteArray("0.4") << QByteArray("0.4");
    // Two different halves, so pieces that were lost or swapped would show in the text.
    const QByteArray b300 = QByteArray(150, 'a') + QByteArray(150, 'b');
    QTest::newRow("300 bytes in pieces") << int(M::Pieces) << b300 << b300;
    QTest::newRow("line break kept") << int(M::Body) << QByteArray("0.6\r\n") << QByteArray("0.6\r\n");
    // 0xE9 alone is not valid UTF-8, so this row passes only if bytes are taken as Latin-1.
    QTest::newRow("8-bit bytes kept") << int(M::Body) << QByteArray("v\xe9") << QByteArray("v\xe9");
    QTest::newRow("404 page shown") << int(M::NotFound) << QByteArray("no such file") << QByteArray("no such file");
    QTest::newRow("empty body") << int(M::Body) << QByteArray() << QByteArray();
    // This row, the trickle and the lying length end only at the deadline, and the caption then
    // holds whatever had arrived by that time.
    QTest::newRow("never answers") << int(M::Silent) << QByteArray() << QByteArray();
    QTest::newRow("trickles") << int(M::Trickle) << QByteArray() << QByteArray("<x:some>");
    QTest::newRow("endless body capped") << int(M::Endless) << QByteArray() << QByteArray("<e:65536>");
    QTest::newRow("lying length") << int(M::LyingLength) << QByteArray() << QByteArray(100, 'L');
    QTest::newRow("redirect loop") << int(M::RedirectLoop) << QByteArray() << QByteArray();
}

void HelpTest::updateCheck()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, shown);
    TestServer server;
    server.mode = TestServer::Mode(mode);
    server.body = body;
    EditorFixture f(std::nullopt, server.base());
    // Set before the check is triggered, and short, because several rows run until it passes.
    f.editor->help.setDeadlineMs(1500);
    QSignalSpy done(&f.editor->help, &help::HelpMenu::updateShown);
    QElapsedTimer clock;
    clock.start();
    f.window().updateAction()->trigger();
    QVERIFY(done.wait(10000));
    // One second of grace on top of the deadline. It also holds for the rows that are answered at
    // once.
    QVERIFY2(clock.elapsed() < 1500 + 1000, qPrintable(QString::number(clock.elapsed())));
    const QString caption = captionOf(f);
    QVERIFY(caption.startsWith("Lastet Version : "));
    // The prefix is 17 characters long, counting the space after the colon; the spelling is the
    // one the dialog shows.
    const QString text = caption.mid(17);
    if (shown == "<x:some>") {
        // One byte every 200 ms for 1500 ms makes about 7; the wide range allows for a slow
        // machine.
        QVERIFY(text.size() >= 1 && text.size() < 20);
        QCOMPARE(text, QString(text.size(), 'x'));
    } else if (shown == "<e:65536>") {
        QCOMPARE(text.size(), 65536);
        QCOMPARE(text, QString(65536, 'e'));
    } else {
        // Latin-1 turns each byte into exactly one character, so the byte 0xE9 is compared as
        // U+00E9.
        QCOMPARE(text, QString::fromLatin1(shown));
    }
    QVERIFY(f.editor->help.updateDialog()->isVisible());
}

void HelpTest::endlessBodyStopsAtTheCap()
{
    // The fetch ends as soon as 64 KiB have arrived, long before the
    // deadline, and shows exactly that much.
    TestServer server;
    server.mode = TestServer::Mode::Endless;
    EditorFixture f(std::nullopt, server.base());
    // Far above the 3000 ms allowed below, so a fetch that ended only at its deadline would fail
    // the test.
    f.editor->help.setDeadlineMs(8000);
    QSignalSpy done(&f.editor->help, &help::HelpMenu::updateShown);
    QElapsedTimer clock;
    clock.start();
    f.window().updateAction()->trigger();
    QVERIFY(done.wait(10000));
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(captionOf(f), QStringLiteral("Lastet Version : ") + QString(65536, 'e'));
}

void HelpTest::refusedConnection()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    // The port is read while the probe still listens, since serverPort() is 0 after close(). Once
    // it is closed nobody listens there, and the connection is refused.
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    EditorFixture f(std::nullopt, base);
    QVERIFY(runUpdateCheck(f));
    QCOMPARE(captionOf(f), QString("Lastet Version : "));
}

void HelpTest::requestIsAPlainGet()
{
    TestServer server;
    server.body = "1.0";
    EditorFixture f(std::nullopt, server.base());
    QVERIFY(runUpdateCheck(f));
    // The space in the path must stay encoded as %20, as a bare one would break up the request
    // line.
    QVERIFY2(server.lastRequest.startsWith("GET /Apps/Ardelle%20Loomwright.txt HTTP/1.1\r\n"), server.lastRequest);
    QVERIFY(server.lastRequest.contains("\r\nUser-Agent: vb wininet\r\n"));
}

void HelpTest::windowGoesOnWhileChecking()
{
    TestServer server;
    server.mode = TestServer::Mode::Silent;
    EditorFixture f(std::nullopt, server.base());
    f.editor->help.setDeadlineMs(1500);
    QSignalSpy done(&f.editor->help, &help::HelpMenu::updateShown);
    f.window().updateAction()->trigger();
    // The server runs in this same thread and cannot even accept before the event loop turns, so
    // the check is certain to be open here.
    QVERIFY(f.editor->help.checking());
    QCOMPARE(f.window().updateText(), QString("Checking for updates…"));
    QVERIFY(f.window().updateTextKept());  // until the answer comes
    // The window answers at once, and a second check starts nothing new,
    // visibly.
    f.window().panel()->setEnabled(true);
    EditorFixture::pick(f.list(12), "3");
    f.window().updateAction()->trigger();
    QCOMPARE(f.window().updateText(), QString("Still checking for updates…"));
    // The connection is accepted only once events are processed, hence the retrying comparison.
    QTRY_COMPARE_WITH_TIMEOUT(server.connections, 1, 1000);
    QVERIFY(done.wait(10000));
    // Leaves time for a second answer or connection to turn up before both are counted.
    QTest::qWait(200);
    QCOMPARE(done.count(), 1);
    QCOMPARE(server.connections, 1);
    QVERIFY(!f.editor->help.checking());
    // The answer stays a while, then goes; it shows whole.
    QVERIFY(!f.window().updateText().isEmpty() && !f.window().updateTextKept());
    QCOMPARE(f.window().updateText(), QString("Update server: no answer"));
    QCOMPARE(f.window().updateLabel()->text(), f.window().updateText());
}

void HelpTest::twoChecksOneDialog()
{
    TestServer server;
    server.body = "0.5";
    EditorFixture f(std::nullopt, server.base());
    QVERIFY(runUpdateCheck(f));
    // The server reads body when it answers, so this changes only the next check.
    server.body = "0.6";
    QVERIFY(runUpdateCheck(f));
    QCOMPARE(f.window().findChildren<help::UpdateDialog*>().size(), 1);
    QCOMPARE(captionOf(f), QString("Lastet Version : 0.6"));
}

void HelpTest::downloadAndClose()
{
    TestServer server;
    server.body = "0.5";
    EditorFixture f(std::nullopt, server.base());
    QVERIFY(runUpdateCheck(f));
    help::UpdateDialog* dialog = f.editor->help.updateDialog();
    QCOMPARE(dialog->windowTitle(), QString("Ardelle Loomwright by Quellor"));
    QCOMPARE(dialog->size(), QSize(330, 73));
    QVERIFY(!dialog->isModal());
    auto* download = dialog->findChild<QPushButton*>("PushButton1");
    auto* close = dialog->findChild<QPushButton*>("PushButton2");
    QCOMPARE(download->text(), QString("Download"));
    QCOMPARE(close->text(), QString("Close"));
    QTest::mouseClick(download, Qt::LeftButton);
    // Compared in encoded form, so the %20 in the page's name must reach the browser handler
    // intact.
    QCOMPARE(catcher_->opened, QList<QUrl>{QUrl::fromEncoded(server.base().toLatin1() + "/Apps/Loomwright%20Update.html")});
    QVERIFY(dialog->isVisible());
    // The Close button only hides the dialog, so the pointer stays good for the comparison after
    // the next check. Closing the window itself destroys it, as closeBoxUnloadsDialog() shows.
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    server.body = "0.7";
    QVERIFY(runUpdateCheck(f));
    QCOMPARE(f.editor->help.updateDialog(), dialog);  // the same dialog again
    QVERIFY(dialog->isVisible());
    QCOMPARE(captionOf(f), QString("Lastet Version : 0.7"));
}

void HelpTest::closeBoxUnloadsDialog()
{
    TestServer server;
    server.body = "0.5";
    EditorFixture f(std::nullopt, server.base());
    QVERIFY(runUpdateCheck(f));
    QPointer<help::UpdateDialog> first = f.editor->help.updateDialog();
    first->close();
    // QPointer turns null when the dialog is destroyed. The retry lets a deletion that waits for
    // the event loop happen.
    QTRY_VERIFY(first.isNull());
    QVERIFY(runUpdateCheck(f));
    QVERIFY(f.editor->help.updateDialog());
    QCOMPARE(captionOf(f), QString("Lastet Version : 0.5"));
}

void HelpTest::aboutBox()
{
    EditorFixture f;
    f.window().aboutAction()->trigger();
    help::AboutBox* box = f.editor->help.aboutBox();
    QVERIFY(box && box->isVisible());
    QVERIFY(!box->isModal());
    // Asking again while the box is open must not make a second one.
    f.window().aboutAction()->trigger();
    QCOMPARE(f.window().findChildren<help::AboutBox*>().size(), 1);
    QCOMPARE(box->size(), QSize(451, 232));
    QCOMPARE(box->findChild<QLabel*>("Label5")->text(), QString("Loomwright"));
    QCOMPARE(box->findChild<QLabel*>("Label2")->text(), QString(" Email: kits@example.org"));
    QCOMPARE(box->findChild<QLabel*>("Label3")->text(), QString("Website: www.example.org"));
    QCOMPARE(box->findChild<QLabel*>("Label4")->text(), QString("Version: 0.4"));
    // Label5 black, the others in the system's button-text colour, whatever
    // colour the skin gives labels.
    const QColor buttonText = QApplication::palette().color(QPalette::ButtonText);
    for (const char* name : {"Label1", "Label2", "Label3", "Label4"}) {
        QLabel* l = box->findChild<QLabel*>(name);
        // A style sheet reaches a widget's palette only when it is polished, so this is forced
        // before the colour is read.
        l->ensurePolished();
        QCOMPARE(l->palette().color(QPalette::WindowText), buttonText);
    }
    box->findChild<QLabel*>("Label5")->ensurePolished();
    QCOMPARE(box->findChild<QLabel*>("Label5")->palette().color(QPalette::WindowText), QColor(Qt::black));
    QCOMPARE(box->findChild<QLabel*>("Oriel_AlphaImage1")->pixmap().size(), QSize(150, 107));
    QCOMPARE(box->findChild<QLabel*>("Oriel_AlphaImage2")->pixmap().size(), QSize(236, 122));
    QVERIFY(box->findChild<QLabel*>("Oriel_AlphaImage2")->pixmap().hasAlphaChannel());

    // These clicks come before those on the two links, so the empty list proves that none of them
    // opened anything.
    for (const char* inert : {"Label5", "Label1", "Label4", "Oriel_AlphaImage1", "Oriel_AlphaImage2"})
        QTest::mouseClick(box->findChild<QLabel*>(inert), Qt::LeftButton);
    QVERIFY(catcher_->opened.isEmpty());
    QTest::mouseClick(box->findChild<QLabel*>("Label2"), Qt::LeftButton);
    QTest::mouseClick(box->findChild<QLabel*>("Label3"), Qt::LeftButton);
    QCOMPARE(catcher_->opened, (QList<QUrl>{QUrl("mailto:kits@example.org"), QUrl("http://www.example.org")}));
    QVERIFY(box->isVisible());

    // Nothing to open links with: the box says so, with the address.
    help::setUrlOpener([](const QUrl&) { return false; });
    QTest::mouseClick(box->findChild<QLabel*>("Label3"), Qt::LeftButton);
    // Put back before anything is checked, because a failing QVERIFY leaves the function at once
    // and the failing opener would stay in place.
    help::setUrlOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); });
    auto* failed = box->findChild<QMessageBox*>("LinkFailedBox");
    QVERIFY(failed && failed->isVisible());
    QVERIFY2(failed->text().contains("cannot be opened") && failed->text().contains("http://www.example.org"), qPrintable(failed->text()));
    // Still the two links from before: the failed click never reached the catcher.
    QCOMPARE(catcher_->opened.size(), 2);
    failed->close();

    QPointer<help::AboutBox> first = box;
    box->close();
    QTRY_VERIFY(first.isNull());
    // The old box is gone, so this builds a new one, which must have its texts filled in again.
    f.window().aboutAction()->trigger();
    QVERIFY(f.editor->help.aboutBox()->isVisible());
    QCOMPARE(f.editor->help.aboutBox()->findChild<QLabel*>("Label2")->text(), QString(" Email: kits@example.org"));
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because classes with Q_OBJECT are defined in this source file.
QTEST_MAIN(HelpTest)
#include "test_help.moc"
