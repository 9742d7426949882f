#include "editor/kitpreview.h"

#include <QApplication>
#include <QFutureWatcher>
#include <QImage>
#include <QtConcurrent/QtConcurrentRun>

#include "editor/glyph.h"
#include "widgets/widgets.h"

namespace editor {

namespace {
const char* const kLogo = ":/art/logo.png";
}

KitPreview::KitPreview(QWidget* client, QString tempFolder) : QObject(client), tempFolder_(std::move(tempFolder))
{
    picture_ = new widgets::AlphaImage(client);
    picture_->setObjectName("Oriel_AlphaImage1");
    picture_->moveTw(4440, 0, 6000, 6000);

    glyph_ = new widgets::AlphaImage(client);
    glyph_->setObjectName("Oriel_AlphaImage2");
    glyph_->moveTw(7085, 1080, 720, 1320);
    glyph_->loadPictureLater(QStringLiteral(":/art/digit5.png"));  // hidden until a kit shows
    glyph_->setOpacity(0);
    glyph_->raise();
}

void KitPreview::followNumbers(widgets::DropDownList* numberY, widgets::DropDownList* numberSize)
{
    steps_ = new BackNumberGlyph(glyph_, numberY, numberSize, this);
}

void KitPreview::raiseNumber() { glyph_->raise(); }

void KitPreview::startLogo()
{
    // The 1024 x 1024 start-up logo takes longer to decode than the whole
    // window takes to build and show, so it is decoded on another core and
    // appears a moment after the window. It is decoded straight at the size
    // it is shown at, a row at a time, never whole (4 MiB): its see-through
    // corners carry the colour of its edge, so averaging rows of straight
    // colour leaves no dark rim. The whole picture is decoded only if the
    // preview is drawn at another size.
    const QSize shown = (QSizeF(widgets::twipsToPixels(6000), widgets::twipsToPixels(6000)) * qApp->devicePixelRatio()).toSize();
    auto* logo = new QFutureWatcher<QImage>(this);
    connect(logo, &QFutureWatcher<QImage>::finished, this, [this, logo] {
        QImage scaled = logo->future().takeResult();
        logo->deleteLater();
        if (taken_) return;  // a kit is shown already
        picture_->loadPictureLater(QString::fromLatin1(kLogo), std::move(scaled));
        emit logoShown();
    });
    logo->setFuture(QtConcurrent::run([shown] {
        QImage scaled = widgets::readOwnPicture(QString::fromLatin1(kLogo), shown);
        scaled.convertTo(QImage::Format_ARGB32_Premultiplied);  // in place
        return scaled;
    }));
}

QString KitPreview::show(kitconfig::KitFolderKind kind, const QString& folder)
{
    taken_ = true;
    switch (kind) {
    case kitconfig::KitFolderKind::KitPicture:
        if (steps_) steps_->followKit();
        glyph_->setOpacity(100);
        // A picture that cannot be shown is never left as the kit's: a
        // panel says so, with no back number over it.
        if (QString why; !picture_->loadPicture(folder + QStringLiteral("/kit.png"), &why)) {
            glyph_->setOpacity(0);
            picture_->showPlaceholder(QStringLiteral("kit.png cannot be shown:\n%1").arg(why));
            emit kitPictureShown(QImage());
            return QStringLiteral("kit.png cannot be shown (%1)").arg(why);
        }
        emit kitPictureShown(picture_->picture());
        return {};
    case kitconfig::KitFolderKind::OtherKitFile:
        glyph_->setOpacity(0);
        picture_->loadPicture(tempFolder_ + QStringLiteral("No Kit.dle"));
        break;
    case kitconfig::KitFolderKind::NoKit:
        glyph_->setOpacity(0);
        picture_->loadPicture(tempFolder_ + QStringLiteral("Login.dle"));
        break;
    }
    emit kitPictureShown(QImage());
    return {};
}

void KitPreview::showNone()
{
    glyph_->setOpacity(0);
    if (taken_) picture_->loadPicture(tempFolder_ + QStringLiteral("Login.dle"));
    emit kitPictureShown(QImage());
}

void KitPreview::hideNumber() { glyph_->setOpacity(0); }

}  // namespace editor
