#include "editor/work.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <memory>

namespace editor {

WorkRunner::WorkRunner(QObject* parent) : QObject(parent)
{
    poll_ = new QTimer(this);
    poll_->setInterval(50);
    connect(poll_, &QTimer::timeout, this, &WorkRunner::poll);
}

WorkRunner::~WorkRunner() = default;

void WorkRunner::cancel()
{
    if (control_) control_->cancel();
}

bool WorkRunner::onOwnThread() const { return QThread::currentThread() == thread(); }

void WorkRunner::callOnOwnThread(const std::function<void()>& f)
{
    QMetaObject::invokeMethod(this, [&f] { f(); }, Qt::BlockingQueuedConnection);
}

void WorkRunner::poll()
{
    if (!control_) return;
    const int phase = int(control_->phase());
    const std::size_t done = control_->done();
    if (done == shownDone_ && phase == shownPhase_) return;
    shownDone_ = done;
    shownPhase_ = phase;
    emit progressed(what_, control_->phase(), done, control_->total());
}

bool WorkRunner::runOnThread(const QString& what, const std::function<void(WorkControl&)>& work)
{
    if (busy() || !onOwnThread()) return false;
    WorkControl control;
    control.observer = observer_;
    control_ = &control;
    what_ = what;
    shownDone_ = std::size_t(-1);
    shownPhase_ = -1;
    std::unique_ptr<QThread> thread(QThread::create([&] { work(control); }));
    QEventLoop loop;
    connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    emit started(what);
    poll_->start();
    // The window's events go on being handled here until the work ends.
    loop.exec();
    // The loop also ends when the program is told to quit: the work is then
    // stopped (rolled back), and any question it asks meanwhile is still
    // answered, so that it can end.
    if (!thread->isFinished()) control.cancel();
    while (!thread->wait(10)) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    poll_->stop();
    control_ = nullptr;
    what_.clear();
    emit finished();
    return true;
}

}  // namespace editor
