#pragma once

#include "Classes/Media/AddMediaSourceClasses.h"
#include "Classes/Media/PhotoBrowserImportSheet.h"
#include "Platform/Media/MediaLibrary.h"
#include "Platform/UI/ImageBrowserView.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QVariantList>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace Platform {
class ProgressIndicator;
class View;
}

// Imports pictures of the desktop's media library (the user's pictures
// folder): the sources' groups in an outline, the chosen group's pictures as
// thumbnails with a search field, and Import, which hands the chosen pictures
// as photo import dictionaries to the delegate (AppleMediaLibrarySheetDelegate,
// held weakly) and closes the sheet.
//
// The library announces its sources, their root groups and a group's pictures
// as they finish loading; the sheet follows each announcement. The outline is
// shown only once every source has its root group.
class AppleMediaLibrarySheet : public PhotoBrowserImportSheet {
    Q_OBJECT
public:
    // Takes library; null makes one over the user's pictures folder with
    // mediaLibraryOptions().
    explicit AppleMediaLibrarySheet(std::unique_ptr<Platform::MediaLibrary> library = nullptr);
    ~AppleMediaLibrarySheet() override;

    static std::shared_ptr<AppleMediaLibrarySheet> create(QObject* delegate,
                                                          std::unique_ptr<Platform::MediaLibrary> library = nullptr);

    // Image sources only, without the webcam booth's snapshots.
    static QVariantMap mediaLibraryOptions();
    // A pictures folder exists to import from (the user's, or picturesFolder
    // when given).
    static bool appleMediaLibrarySheetIsAvailable(const QString& picturesFolder = QString());
    // The photo import dictionary of object: "imagePath", "title" (when it
    // has a name), "date" (when it carries "DateAsTimerInterval"). Empty for
    // an object that is no local file.
    static QVariantMap photoImportDictionary(const Platform::MediaObject& object);

    QObject* appleMediaLibrarySheetDelegate() const { return delegate_.data(); }
    void setAppleMediaLibrarySheetDelegate(QObject* delegate) { delegate_ = delegate; }

    Platform::MediaLibrary* mediaLibrary() const { return mediaLibrary_.get(); }
    std::optional<QMap<QString, Platform::MediaSource*>> mediaSources() const { return mediaSources_; }
    void setMediaSources(const std::optional<QMap<QString, Platform::MediaSource*>>& sources);
    QList<Platform::MediaGroup*> loadedMediaSourceRootGroups() const;
    QList<Platform::MediaSource*> notLoadedMediaSources() const;
    Platform::MediaGroup* selectedMediaGroup() const { return selectedMediaGroup_.data(); }
    void setSelectedMediaGroup(Platform::MediaGroup* group);
    // The selected group's pictures that pass the search, in order.
    QList<Platform::MediaObject> arrangedObjects() const { return arrangedObjects_; }

    Q_INVOKABLE void import(QObject* sender = nullptr) override;
    Q_INVOKABLE void searchFieldChanged(QObject* sender = nullptr);

    // --- views
    Platform::View* mainViewsContainerView() const { return mainViewsContainerView_.data(); }
    Platform::ProgressIndicator* mainProgressIndicator() const { return mainProgressIndicator_.data(); }
    Platform::ProgressIndicator* mediaObjectProgressIndicator() const { return mediaObjectProgressIndicator_.data(); }
    QLabel* noMediaLibrariesFoundMessageTextField() const { return noMediaLibrariesFoundMessageTextField_.data(); }
    QPushButton* importButton() const override { return importButton_.data(); }
    QLineEdit* searchField() const { return searchField_.data(); }
    QTreeWidget* outlineView() const { return outlineView_.data(); }
    Platform::ImageBrowserView* mediaObjectsImageBrowser() const { return mediaObjectsImageBrowser_.data(); }
    Platform::ImageBrowserView* photoBrowser() const override { return mediaObjectsImageBrowser(); }
    // The group an outline row shows.
    Platform::MediaGroup* groupForItem(QTreeWidgetItem* item) const;

    // --- base sheet
    QString titleForHeader() const override;
    QString nibName() const override;
    void nibDidLoad() override;

    // --- image browser
    void imageBrowserCellWasRightClickedAtIndex(Platform::ImageBrowserView*, qint64, const QPoint&) override {}
    void imageBrowserBackgroundWasRightClicked(Platform::ImageBrowserView*, const QPoint&) override {}

private:
    static void registerNib();
    void mediaSourcesDidChange();
    void rootMediaGroupDidChange(Platform::MediaSource* source);
    void mediaObjectsDidChange();
    void outlineSelectionDidChange();
    void rebuildOutline();
    void rearrangeObjects();

    std::unique_ptr<Platform::MediaLibrary> mediaLibrary_;
    std::optional<QMap<QString, Platform::MediaSource*>> mediaSources_;
    QList<QPointer<Platform::MediaGroup>> loadedMediaSourceRootGroups_;
    QList<QPointer<Platform::MediaSource>> notLoadedMediaSources_;
    QPointer<QObject> delegate_;
    QPointer<Platform::MediaGroup> selectedMediaGroup_;
    QList<Platform::MediaObject> allObjects_;
    QList<Platform::MediaObject> arrangedObjects_;
    QString filter_;
    QMap<QTreeWidgetItem*, QPointer<Platform::MediaGroup>> itemGroups_;

    QPointer<Platform::View> mainViewsContainerView_;
    QPointer<Platform::ProgressIndicator> mainProgressIndicator_;
    QPointer<Platform::ProgressIndicator> mediaObjectProgressIndicator_;
    QPointer<QLabel> noMediaLibrariesFoundMessageTextField_;
    QPointer<QPushButton> importButton_;
    QPointer<QLineEdit> searchField_;
    QPointer<QTreeWidget> outlineView_;
    QPointer<Platform::ImageBrowserView> mediaObjectsImageBrowser_;
};

// The class object the add-media chooser finds under "AppleMediaLibrarySheet".
class AppleMediaLibrarySheetClassObject : public AppleMediaLibrarySheetClass {
public:
    AppleMediaLibrarySheetClassObject();
    bool appleMediaLibrarySheetIsAvailable() const override;
    std::shared_ptr<BaseSheet> createAppleMediaLibrarySheet(QObject* delegate) const override;
    static void registerClass();
};
