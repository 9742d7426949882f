#pragma once
// Work that may touch many kits (a team save, a paste, a restore of a save,
// reading the kits below a folder) runs on a thread of its own while the
// window keeps answering: its event loop turns, it repaints, and the status
// strip shows how far the work has come with a Cancel button. The caller
// waits for the answer as for a plain call, so what follows it (reading
// the kits again, saying how it went) stays in order.

#include <QObject>
#include <QWidget>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>
#include <utility>
#include <initializer_list>

class QTimer;

namespace editor {

// What a piece of work reports and what stops it; shared between the work's
// thread and the window's.
class WorkControl {
public:
    // Looking at the kits before anything is asked or locked, reading them
    // under their locks, writing them.
    enum class Phase { Checking, Reading, Writing };
    // Called by the work: `done` of `total` kits of this phase begun (a
    // total of 0: not known yet).
    void step(Phase phase, std::size_t done, std::size_t total)
    {
        phase_.store(int(phase));
        total_.store(total);
        done_.store(done);
        if (observer) observer(phase, done);
    }
    // Told of every step, on the work's thread (scripts and tests).
    std::function<void(Phase phase, std::size_t done)> observer;
    Phase phase() const { return Phase(phase_.load()); }
    std::size_t done() const { return done_.load(); }
    std::size_t total() const { return total_.load(); }
    // From any thread: the work stops at its next kit; a write under way is
    // rolled back whole.
    void cancel() { cancelled_.store(true); }
    bool cancelled() const { return cancelled_.load(); }

private:
    std::atomic<int> phase_{0};
    std::atomic<std::size_t> done_{0};
    std::atomic<std::size_t> total_{0};
    std::atomic<bool> cancelled_{false};
};

class WorkRunner : public QObject {
    Q_OBJECT
public:
    explicit WorkRunner(QObject* parent = nullptr);
    ~WorkRunner() override;

    // True while a piece of work runs.
    bool busy() const { return control_ != nullptr; }
    // What the work under way does ("Saving 5000 kits"); empty: none.
    const QString& what() const { return what_; }
    // Stops the work under way (a write is rolled back whole).
    void cancel();
    // Told of every step of the work run from now on, on its thread
    // (scripts and tests).
    void observeSteps(std::function<void(WorkControl::Phase phase, std::size_t done)> observer) { observer_ = std::move(observer); }

    // Runs `work` on a thread of its own and waits for it, the event loop
    // turning meanwhile; nothing when another piece of work is under way.
    template <typename R>
    std::optional<R> run(const QString& what, const std::function<R(WorkControl&)>& work)
    {
        std::optional<R> result;
        if (!runOnThread(what, [&](WorkControl& control) { result.emplace(work(control)); })) return std::nullopt;
        return result;
    }
    // The same with `held` disabled meanwhile (what the work writes stays as
    // it is until it ends), and as they were again afterwards.
    template <typename R>
    std::optional<R> runHolding(const QString& what, const std::function<R(WorkControl&)>& work, std::initializer_list<QWidget*> held)
    {
        std::vector<std::pair<QWidget*, bool>> were;
        for (QWidget* w : held) were.emplace_back(w, w->isEnabled()), w->setEnabled(false);
        std::optional<R> result = run<R>(what, work);
        for (const auto& [w, on] : were) w->setEnabled(on);
        return result;
    }

    // Calls `f` on the window's thread and waits for its answer: how the
    // work asks the user a question.
    template <typename R>
    R onWindowThread(const std::function<R()>& f)
    {
        if (onOwnThread()) return f();
        R answer{};
        callOnOwnThread([&] { answer = f(); });
        return answer;
    }

signals:
    // The work has begun: the strip shows it at once.
    void started(const QString& what);
    // How far it has come (sent at most every 50 ms, and only on a change).
    void progressed(const QString& what, WorkControl::Phase phase, qulonglong done, qulonglong total);
    // It has ended, whichever way.
    void finished();

private:
    bool runOnThread(const QString& what, const std::function<void(WorkControl&)>& work);
    bool onOwnThread() const;
    void callOnOwnThread(const std::function<void()>& f);
    void poll();

    QString what_;
    WorkControl* control_ = nullptr;
    std::function<void(WorkControl::Phase, std::size_t)> observer_;
    QTimer* poll_ = nullptr;
    std::size_t shownDone_ = std::size_t(-1);
    int shownPhase_ = -1;
};

}  // namespace editor
