#pragma once
// Watches the kit shown (its folder, config.txt and kit.png) for changes other
// programs make, and says so once a burst of changes has settled.

#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QTimer;

namespace editor {

class ShownKitWatch : public QObject {
    Q_OBJECT
public:
    explicit ShownKitWatch(QObject* parent = nullptr);
    // Watches `folder`, anew (an empty folder: none).
    void watch(const QString& folder);
    const QString& folder() const { return folder_; }

signals:
    // The folder, its config.txt or kit.png changed (a moment after the last change).
    void changed();

private:
    QString folder_;
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer* settle_ = nullptr;  // gathers a burst of changes into one look
    QTimer* poll_ = nullptr;    // Windows: looks at the shown config.txt now and then
    QString polledStamp_;
};

}  // namespace editor
