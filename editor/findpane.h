#pragma once
// The find field above the tree and, while it holds text, the kits it
// finds listed over the tree with a line saying how the search goes. Esc
// goes back to the tree; Down or Enter goes on to the list.

#include <QObject>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListView;
class QStringListModel;
class QWidget;

namespace widgets {
class FolderTree;
}

namespace editor {

class KitFinder;

class FindPane : public QObject {
    Q_OBJECT
public:
    // Places its field, list and line on `client`, over the tree's place.
    explicit FindPane(QWidget* client);

    QLineEdit* field() const { return field_; }
    QListView* results() const { return results_; }
    QLabel* status() const { return status_; }
    // What that line says, whole (it may show it cut).
    const QString& statusText() const { return statusText_; }
    KitFinder& finder() const { return *finder_; }
    // The kit folders listed, in the list's order.
    const QStringList& found() const { return found_; }

    // The GDB shown; empty: none. The field is emptied.
    void setRoot(const QString& root);
    // Works with `tree`: the GDB it shows, the kit chosen shown there, Esc
    // back to it, and its kit folders listed again when folders come or go.
    void follow(widgets::FolderTree* tree);
    // Kit folders made or removed: listed again at the next search.
    void forgetKits();
    // Chooses the kit listed at `row`, as a click does.
    void open(int row);

signals:
    // A kit chosen from the list.
    void openFolder(const QString& folder);
    // Esc: the search is over; the tree takes the keys again.
    void ended();

private:
    void addClearButton();
    void run(const QString& text);
    void say(const QString& text);
    void show(const QStringList& folders, const QStringList& places, const QString& text);
    bool eventFilter(QObject* watched, QEvent* event) override;

    KitFinder* finder_;
    QLineEdit* field_;
    QListView* results_;
    QStringListModel* model_;
    QLabel* status_;
    QStringList found_;
    QString statusText_;
};

}  // namespace editor
