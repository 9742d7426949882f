#pragma once
// The Help menu: the update check with its dialog, and the about box.

#include <QDialog>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QAction;
class QNetworkAccessManager;

namespace help {

// Where the program looks for updates and how its author is reached; the
// defaults come from the build settings.
struct HelpAddresses {
    QString updateBase;   // scheme and host of the update server
    QString contactMail;  // the about box's mail address
    QString website;      // the about box's website, with its scheme
    static HelpAddresses fromBuild();
    QUrl versionFile() const;   // updateBase + "/Apps/Ardelle%20Loomwright.txt"
    QUrl downloadPage() const;  // updateBase + "/Apps/Loomwright%20Update.html"
};

// Opens a link in the user's browser or mail program; false when none could
// be started. Tests hand in their own.
using UrlOpener = std::function<bool(const QUrl& url)>;
void setUrlOpener(UrlOpener opener);
// Opens `url`; when it cannot be, a message beside `parent` says so and
// shows the address, to be copied.
void openLink(QWidget* parent, const QUrl& url);

// A label that acts as a link.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const QString& text, QWidget* parent = nullptr);
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The update dialog, "Dialog".
class UpdateDialog : public QDialog {
    Q_OBJECT
public:
    UpdateDialog(const HelpAddresses& addresses, QWidget* parent = nullptr);
    QLabel* caption() const { return label_; }

private:
    QLabel* label_;
};

// The about box, "Dialog1".
class AboutBox : public QDialog {
    Q_OBJECT
public:
    AboutBox(const HelpAddresses& addresses, QWidget* parent = nullptr);
};

class HelpMenu : public QObject {
    Q_OBJECT
public:
    HelpMenu(QWidget* window, QAction* update, QAction* about, HelpAddresses addresses = HelpAddresses::fromBuild(),
             QObject* parent = nullptr);

    // The overall time a fetch may take.
    void setDeadlineMs(int ms) { deadlineMs_ = ms; }
    int deadlineMs() const { return deadlineMs_; }

    void checkForUpdate();
    void showAbout();

    UpdateDialog* updateDialog() const { return dialog_; }
    AboutBox* aboutBox() const { return about_; }
    bool checking() const { return checking_; }

signals:
    // The update dialog shows the text of a finished check.
    void updateShown();
    // What the update check is doing, for the status strip; `running`
    // while it waits for its answer.
    void statusMessage(const QString& text, bool running);

private:
    void showVersion(const QByteArray& body);

    QWidget* window_;
    HelpAddresses addresses_;
    QNetworkAccessManager* network_ = nullptr;
    QPointer<UpdateDialog> dialog_;
    QPointer<AboutBox> about_;
    int deadlineMs_;
    bool checking_ = false;
};

}  // namespace help
