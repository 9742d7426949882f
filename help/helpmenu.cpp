/*
 * Runs the update check and shows its result, the about box and the links in both windows. A check
 * starts a DownloadText, whose answer comes back through the event loop to showVersion(), which
 * fills the update dialog; checking_ keeps a second fetch from starting meanwhile. Both dialogs
 * are built on demand and found again through guarded pointers that turn null once a window is
 * deleted. Their links go through openLink(), which falls back to a message box when the opener
 * fails.
 */
#include "help/helpmenu.h"

#include <QAction>
#include <QDesktopServices>
#include <QMessageBox>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPushButton>

#include "help/download.h"
#include "widgets/widgets.h"
#include "kitconfig/version.h"

namespace help {

using widgets::placeTwips;
using widgets::twipsToPixels;

namespace {
const QString kCaption = QString::fromLatin1(kitconfig::kWindowTitle);

QFont arial(double points)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    return f;
}

void fixClientSize(QDialog* d, int widthTw, int heightTw)
{
    d->setFixedSize(widgets::twipsToPixels(widthTw), widgets::twipsToPixels(heightTw));
    // CustomizeWindowHint drops the default title-bar buttons, so only the title and the close box
    // are asked for. Changing the flags hides a window that is already visible, so this belongs
    // before show().
    d->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

QLabel* pictureLabel(const QString& resource, QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setPixmap(QPixmap(resource));
    // The picture is stretched to whatever rectangle the caller gives the label, without keeping
    // its proportions.
    l->setScaledContents(true);
    l->setAttribute(Qt::WA_TranslucentBackground);
    return l;
}
}  // namespace

HelpAddresses HelpAddresses::fromBuild()
{
    return {QStringLiteral(LOOMWRIGHT_UPDATE_BASE), QStringLiteral(LOOMWRIGHT_CONTACT_MAIL),
            QStringLiteral(LOOMWRIGHT_WEBSITE)};
}

QUrl HelpAddresses::versionFile() const
{
    // The path is already percent-encoded, so it is parsed as such and %20 stays one escaped
    // space. The base must not end in a slash, or the path would start with two.
    return QUrl::fromEncoded(updateBase.toUtf8() + "/Apps/Ardelle%20Loomwright.txt");
}

QUrl HelpAddresses::downloadPage() const
{
    return QUrl::fromEncoded(updateBase.toUtf8() + "/Apps/Loomwright%20Update.html");
}

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // The label that took the press also gets the release, even outside its edges; the rectangle
    // test lets the user drag away to call off the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
    QLabel::mouseReleaseEvent(event);
}

UpdateDialog::UpdateDialog(const HelpAddresses& addresses, QWidget* parent) : QDialog(parent)
{
    setObjectName("Dialog");
    setWindowTitle(kCaption);
    setModal(false);
    fixClientSize(this, 4950, 1095);

    label_ = new QLabel(QStringLiteral("Label1"), this);
    label_->setObjectName("Label1");
    label_->setFont(arial(14.25));
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_->setWordWrap(true);
    // The text comes from the server, so markup in it is shown as written and not rendered.
    label_->setTextFormat(Qt::PlainText);
    widgets::placeTwips(label_, 120, 120, 3015, 855);

    QFont buttons(QStringLiteral("MS Sans Serif"));
    buttons.setPointSizeF(8.25);
    auto* download = new QPushButton(QStringLiteral("Download"), this);
    download->setObjectName("PushButton1");
    download->setFont(buttons);
    download->setAutoDefault(false);
    widgets::placeTwips(download, 3240, 120, 1575, 375);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName("PushButton2");
    close->setFont(buttons);
    close->setAutoDefault(false);
    widgets::placeTwips(close, 3240, 600, 1575, 375);

    const QUrl page = addresses.downloadPage();
    connect(download, &QPushButton::clicked, this, [this, page] { openLink(this, page); });
    // hide() sends no close event, so the WA_DeleteOnClose set by showVersion() does not act: the
    // dialog is kept and reused for the next check, while the title bar's close box deletes it.
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
}

namespace {
UrlOpener& urlOpener()
{
    static UrlOpener opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return opener;
}
}  // namespace

void setUrlOpener(UrlOpener opener) { urlOpener() = std::move(opener); }

void openLink(QWidget* parent, const QUrl& url)
{
    // An empty opener counts as a failure and leads to the message as well.
    if (urlOpener() && urlOpener()(url)) return;
    // Nothing on this system opens links (xdg-utils missing, say): the
    // window says so, with the address to copy, rather than nothing at all.
    auto* box = new QMessageBox(QMessageBox::Information, kCaption,
                                QStringLiteral("This link cannot be opened: no program to open it was found "
                                               "(a web browser or mail program, and xdg-utils).\n\nThe address: %1")
                                    .arg(url.toString()),
                                QMessageBox::Ok, parent);
    box->setObjectName("LinkFailedBox");
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // open() returns at once, so the box outlives this call and deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

AboutBox::AboutBox(const HelpAddresses& addresses, QWidget* parent) : QDialog(parent)
{
    setObjectName("Dialog1");
    setWindowTitle(kCaption);
    setModal(false);
    setFont(arial(12));
    fixClientSize(this, 6765, 3480);

    auto* name = new QLabel(QStringLiteral("Loomwright"), this);
    name->setObjectName("Label5");
    name->setStyleSheet(QStringLiteral("color: black;"));
    widgets::placeTwips(name, 120, 240, 2295, 375);
    auto* copyright = new QLabel(QStringLiteral("© 2026 Quellor"), this);
    copyright->setObjectName("Label1");
    widgets::placeTwips(copyright, 120, 855, 2295, 375);
    auto* mail = new LinkLabel(QStringLiteral(" Email: ") + addresses.contactMail, this);
    mail->setObjectName("Label2");
    widgets::placeTwips(mail, 120, 1470, 3735, 375);
    const QUrl site(addresses.website);
    // The label shows host and path without the scheme; the click still opens the full address, as
    // site is captured whole.
    auto* web = new LinkLabel(QStringLiteral("Website: ") + site.host() + site.path(), this);
    web->setObjectName("Label3");
    widgets::placeTwips(web, 120, 2085, 2655, 375);
    auto* version = new QLabel(QStringLiteral("Version: ") + QString::fromLatin1(kitconfig::kVersion), this);
    version->setObjectName("Label4");
    widgets::placeTwips(version, 120, 2700, 2295, 375);
    // The system's button-text colour, whatever the skin gives labels.
    for (QLabel* l : {copyright, static_cast<QLabel*>(mail), static_cast<QLabel*>(web), version})
        l->setStyleSheet(QStringLiteral("color: palette(button-text);"));

    widgets::placeTwips(pictureLabel(QStringLiteral(":/art/logo_small.png"), this, "Oriel_AlphaImage1"), 4440, 120, 1950, 1395);
    widgets::placeTwips(pictureLabel(QStringLiteral(":/art/logo_wide.png"), this, "Oriel_AlphaImage2"), 4080, 1800, 2580, 1335);

    const QUrl mailUrl(QStringLiteral("mailto:") + addresses.contactMail);
    connect(mail, &LinkLabel::clicked, this, [this, mailUrl] { openLink(this, mailUrl); });
    connect(web, &LinkLabel::clicked, this, [this, site] { openLink(this, site); });
}

HelpMenu::HelpMenu(QWidget* window, QAction* update, QAction* about, HelpAddresses addresses, QObject* parent)
    : QObject(parent), window_(window), addresses_(std::move(addresses)),
      deadlineMs_(kDefaultDeadlineMs)
{
    connect(update, &QAction::triggered, this, &HelpMenu::checkForUpdate);
    connect(about, &QAction::triggered, this, &HelpMenu::showAbout);
}

void HelpMenu::checkForUpdate()
{
    // One check at a time; the window goes on while it runs, and says so.
    if (checking_) {
        emit statusMessage(QStringLiteral("Still checking for updates…"), true);
        return;
    }
    checking_ = true;
    emit statusMessage(QStringLiteral("Checking for updates…"), true);
    if (!network_) {
        // Made on the first check: the window starts without it.
        network_ = new QNetworkAccessManager(this);
        network_->setProxy(QNetworkProxy::NoProxy);
    }
    // The fetch reports its end even after a failure or at the deadline, so checking_ is cleared
    // again. As a child of the menu, the fetch is destroyed with it if the menu goes first.
    auto* fetch = new DownloadText(network_, addresses_.versionFile(), deadlineMs_, this);
    connect(fetch, &DownloadText::finished, this, [this, fetch](const QByteArray& body) {
        // This runs inside the fetch's own signal, so deleting it must wait for the event loop.
        fetch->deleteLater();
        // Cleared before the signals go out, so a slot that hears of the end can start the next
        // check.
        checking_ = false;
        emit statusMessage(body.isEmpty() ? QStringLiteral("Update server: no answer")
                                          : QStringLiteral("Update check done"),
                           false);
        showVersion(body);
    });
}

void HelpMenu::showVersion(const QByteArray& body)
{
    // dialog_ is null on the first check and again after the close box deleted the window; a
    // dialog that is open or merely hidden gets the new text.
    if (!dialog_) {
        dialog_ = new UpdateDialog(addresses_, window_);
        dialog_->setAttribute(Qt::WA_DeleteOnClose);  // the close box unloads it
    }
    dialog_->caption()->setText(QStringLiteral("Lastet Version : ") + QString::fromLatin1(body));
    dialog_->show();
    emit updateShown();
}

void HelpMenu::showAbout()
{
    // An about box still open is kept as it is; one that was closed is built anew.
    if (!about_) {
        about_ = new AboutBox(addresses_, window_);
        about_->setAttribute(Qt::WA_DeleteOnClose);
    }
    about_->show();
}

}  // namespace help
