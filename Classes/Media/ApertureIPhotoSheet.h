#pragma once

#include "Classes/Media/AddMediaSourceClasses.h"
#include "Classes/Media/PhotoBrowserImportSheet.h"
#include "Platform/Base/Error.h"
#include "Platform/UI/ImageBrowserView.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

class QLineEdit;
class QListWidget;
class QPushButton;

// One photo of a photo-library application's album file. Its paths have been
// checked to lie inside the library; thumbnailPath is empty when the album
// file named none there.
class ApertureIPhotoSheetPhoto {
public:
    QString photoID;       // the photo's key in the album file
    QString title;         // "Caption"
    QString thumbnailPath; // "ThumbPath"
    QString imagePath;     // "ImagePath"
    QDateTime date;        // "DateAsTimerInterval"

    // The thumbnail browser's item: "imageUID" (the photo ID), the thumbnail's
    // path as representation (read by the browser when first shown), the
    // title and the date as subtitle.
    QVariantMap browserItem() const;
    // date in the short date and time style of one formatter shared by all photos.
    QString subtitle() const;
};
using ApertureIPhotoSheetPhotoRef = std::shared_ptr<ApertureIPhotoSheetPhoto>;

// One album: its photos (those of the key list the library holds) by date.
class ApertureIPhotoSheetAlbum {
public:
    QString title; // "AlbumName"
    QList<ApertureIPhotoSheetPhotoRef> photos;
};

// Imports pictures from a photo-library application's library: finds the
// library (the application's preference file, a library in the Pictures
// folder, a bookmark kept from an earlier choice, else an open panel), reads
// its album file, and shows the albums and the chosen album's photos with a
// search field and an Import button. The chosen photos go to the delegate
// (ApertureIPhotoSheetDelegateProtocol) as photo import dictionaries.
//
// Mode 0 reads an iPhoto library, mode 1 an Aperture library. The sheet only
// reads the library's files. Every path the album file names is untrusted:
// it must lie inside the library (compared by path components after
// symbolic links are resolved) and is checked before anything reads it;
// photos outside are left out. Access started on a bookmark ends when the
// import ends (import, cancel, the error shown, or the sheet going away).
class ApertureIPhotoSheet : public PhotoBrowserImportSheet {
    Q_OBJECT
public:
    static inline const QString IPhotoBookmarkKey = QStringLiteral("iPhotoLibBookmarkData");
    static inline const QString ApertureBookmarkKey = QStringLiteral("ApertureLibBookmarkData");

    // Use createWithMode: reading the library may ask with an open panel.
    explicit ApertureIPhotoSheet(int mode);
    ~ApertureIPhotoSheet() override;

    // Reads the library at once; the sheet holds either the albums or error().
    static std::shared_ptr<ApertureIPhotoSheet> createWithMode(int mode, QObject* delegate = nullptr);

    int mode() const { return mode_; }
    QString pathToLibrary() const { return pathToLibrary_; }
    // The folder every path of the album file must lie in (canonical).
    QString libraryFolder() const { return libraryFolder_; }
    const QVariantMap& photoDictionary() const { return photoDictionary_; }
    const QList<std::shared_ptr<ApertureIPhotoSheetAlbum>>& albumsArray() const { return albumsArray_; }
    const QMap<QString, ApertureIPhotoSheetPhotoRef>& masterImages() const { return masterImages_; }
    const Platform::Error& error() const { return error_; }
    // The location a resolved bookmark gave access to, while it is accessed.
    QUrl accessedSecurityScopedURL() const { return accessedURL_; }

    QObject* delegate() const { return delegate_.data(); }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }

    // With an error, an alert on window instead of the sheet.
    void openAsSheetModalForWindow(Platform::Window* window) override;
    // Hands the chosen photos to the delegate and closes.
    Q_INVOKABLE void import(QObject* sender = nullptr) override;
    // Closes without importing.
    Q_INVOKABLE void cancel(QObject* sender = nullptr);

    // --- the open sheet
    // Shows the album's photos (clears the search); -1 shows none.
    void selectAlbumAtIndex(int index);
    int selectedAlbumIndex() const { return selectedAlbum_; }
    // Filters the album's photos by title, case and diacritics ignored; empty shows all.
    void setSearchString(const QString& text);
    QList<ApertureIPhotoSheetPhotoRef> arrangedPhotos() const { return arranged_; }
    QListWidget* albumsTableView() const { return albumsTableView_.data(); }
    Platform::ImageBrowserView* imageBrowserView() const { return imageBrowserView_.data(); }
    QLineEdit* searchField() const { return searchField_.data(); }
    QPushButton* importButton() const override { return importButton_.data(); }
    Platform::ImageBrowserView* photoBrowser() const override { return imageBrowserView(); }

    // --- reading the library, in calling order
    bool buildLibraryPath();
    bool loadPhotoDictionary();
    bool buildMasterImageDictionary();
    bool buildAlbumsArray();
    QString xmlDataPathForLibaryPath(const QString& path) const;
    Platform::Error noLibraryFoundError() const;

    // The user's home folder the preference files are found in; the tests
    // point it at a folder of their own (empty restores the home folder).
    static QString realHomeFolder();
    static void setRealHomeFolderForTesting(const QString& folder);
    // Whether path (after symbolic links are resolved; it must exist) is
    // folder or lies below it, compared by path components.
    static bool pathLiesInside(const QString& path, const QString& folder);
    // text contains search, case and diacritics ignored.
    static bool containsIgnoringCaseAndDiacritics(const QString& text, const QString& search);

    QString nibName() const override { return QStringLiteral("ApertureIPhotoSheet"); }
    QString titleForHeader() const override;
    void nibDidLoad() override;

    static void registerNib();

private:
    void readLibrary();
    void rearrange();
    void stopAccessingLibrary();
    // A path of the album file, made absolute against the library folder,
    // canonical; empty unless it names a file inside the library.
    QString checkedLibraryFile(const QString& path) const;

    int mode_ = 0;
    QString pathToLibrary_;
    QString libraryFolder_;
    QVariantMap photoDictionary_;
    QList<std::shared_ptr<ApertureIPhotoSheetAlbum>> albumsArray_;
    QMap<QString, ApertureIPhotoSheetPhotoRef> masterImages_;
    Platform::Error error_;
    QPointer<QObject> delegate_;
    QUrl accessedURL_;
    int selectedAlbum_ = -1;
    QString searchString_;
    QList<ApertureIPhotoSheetPhotoRef> arranged_;
    QPointer<QListWidget> albumsTableView_;
    QPointer<Platform::ImageBrowserView> imageBrowserView_;
    QPointer<QLineEdit> searchField_;
    QPointer<QPushButton> importButton_;
};

// The class object the add-media chooser finds the sheet by ("ApertureIPhotoSheet").
class ApertureIPhotoSheetClassObject : public ApertureIPhotoSheetClass {
public:
    ApertureIPhotoSheetClassObject();
    std::shared_ptr<BaseSheet> createApertureIPhotoSheet(int mode, QObject* delegate) const override;
    static void registerClass();
};
