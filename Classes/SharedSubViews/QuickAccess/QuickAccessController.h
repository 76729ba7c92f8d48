#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class MyDocument;
namespace Platform {
class Menu;
} // namespace Platform

// The menu of the main window's bookmarks pop-up for one tree: four sections
// (persons, families, sources, media), each a disabled headline "Name (n)",
// the bookmarked objects of that kind (indented, sorted) and an item that
// opens the edit-bookmarks dialog for that kind; a separator between
// sections. Sections are shown even when empty. The menu is built from the
// tree on every request and belongs to the controller until the next one.
//
// Made by the document by class name ("QuickAccessController") and owned by
// it; the document is held weakly.
class QuickAccessController : public QObject {
    Q_OBJECT
public:
    explicit QuickAccessController(MyDocument* document, QObject* parent = nullptr);
    ~QuickAccessController() override;

    MyDocument* document() const { return document_.data(); }

    // Without a document or context the four headlines show "(0)".
    Q_INVOKABLE Platform::Menu* menuForQuickAccessController();

    // Object items' actions: append the represented object's edit pane to
    // the document's path of panes. Anything else opens nothing.
    Q_INVOKABLE void openPerson(QObject* sender);
    Q_INVOKABLE void openFamily(QObject* sender);
    Q_INVOKABLE void openSource(QObject* sender);
    Q_INVOKABLE void openMedia(QObject* sender);

    // Open the edit-bookmarks dialog for "Person", "Family", "Source" or
    // "BaseMedia" as a sheet on the document's window.
    Q_INVOKABLE void editBookmarkedPersons(QObject* sender = nullptr);
    Q_INVOKABLE void editBookmarkedFamilies(QObject* sender = nullptr);
    Q_INVOKABLE void editBookmarkedSources(QObject* sender = nullptr);
    Q_INVOKABLE void editBookmarkedMedias(QObject* sender = nullptr);

    // A medium's title in the menu: up to 40 characters as they are, a
    // longer one cut to its first 40 followed by "…".
    static QString shortenedMediaTitle(const QString& description);
    // A medium's item image: its thumbnail scaled, proportions kept, to fit
    // 16 by 16 points; without a thumbnail the named icon at its own size.
    static QImage mediaItemImage(const QImage& thumbnail, const QString& objectIcon);

private:
    void openObject(QObject* sender);
    void editBookmarks(const QString& entityName);

    QPointer<MyDocument> document_;
    std::unique_ptr<Platform::Menu> menu_;
};
