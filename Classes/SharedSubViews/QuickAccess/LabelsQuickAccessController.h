#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class MyDocument;
namespace Platform {
class Menu;
} // namespace Platform

// The menu of the main window's labels pop-up for one tree: every label
// (sorted by title) as "title (n)" with a submenu of the records carrying it
// (sorted by description; a placeholder item when none does), then a
// separator and an item that opens the labels editor. The menu is built anew
// on every request and belongs to the controller until the next one.
//
// Made by the document by class name ("LabelsQuickAccessController") and
// owned by it; the document is held weakly.
class LabelsQuickAccessController : public QObject {
    Q_OBJECT
public:
    explicit LabelsQuickAccessController(MyDocument* document, QObject* parent = nullptr);
    ~LabelsQuickAccessController() override;

    MyDocument* document() const { return document_.data(); }

    // An empty menu (but for the edit item) without a document or context.
    Q_INVOKABLE Platform::Menu* menuForLabelsQuickAccessController();

    // A record item's action: appends the record's edit pane to the path of
    // panes of the document's window. A record without an edit pane (or a
    // sender that is no item of a record) opens nothing.
    Q_INVOKABLE void openObject(QObject* sender);
    // Asks the document to open the labels editor.
    Q_INVOKABLE void editLabels(QObject* sender = nullptr);

private:
    QPointer<MyDocument> document_;
    std::unique_ptr<Platform::Menu> menu_;
};
