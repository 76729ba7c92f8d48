/*
 * Reads a photo library's album data file from disk, lets the user pick photos by album and search
 * text, and hands the picked ones to a delegate as import dictionaries. Creating a sheet runs the
 * read in a fixed order: find the library folder, load the property list, build the photos by key,
 * then build the albums out of those photos. The first step that fails leaves an error, which
 * opening shows as an alert in place of the sheet. Afterwards album selection and search both
 * refill one arranged list, and the browser's selection indexes are positions in that list.
 * Picture files count only if their canonical path lies in the library folder, which is tested at
 * reading and again at import.
 */
#include "Classes/Media/ApertureIPhotoSheet.h"

#include "Classes/Media/MediaSheetNib.h"
#include "Platform/Base/Bookmark.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/PropertyList.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/Panels.h"
#include "Platform/UI/View.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ApertureIPhotoSheetDetail {

// The nib and the class object are both registered under this name, and other code finds the sheet
// by it, so it cannot be changed here alone.
const QString className = QStringLiteral("ApertureIPhotoSheet");

QString text(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key));
}

QString commonText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("CoreCommon"), QStringLiteral("OrvantaCore"));
}

// Returned by reference so that the test setter can write to it; an empty string means no
// override.
QString& realHomeOverride()
{
    static QString folder;
    return folder;
}

// Whether the cleaned absolute path begins with the components of prefix:
// "/a/bc" does not begin with "/a/b".
bool componentsBeginWith(const QString& path, const QString& prefix)
{
    if (path.isEmpty() || prefix.isEmpty()) return false;
    const QStringList pathParts = QDir::cleanPath(QDir::fromNativeSeparators(path)).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList prefixParts = QDir::cleanPath(QDir::fromNativeSeparators(prefix)).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Splitting drops the leading slash, so "a/b" and "/a/b" give the same parts; only this test
    // tells them apart.
    if (!QDir::isAbsolutePath(path) || !QDir::isAbsolutePath(prefix)) return false;
    // Keeps the index below within pathParts. Equal lengths pass, so a folder counts as beginning
    // with itself.
    if (prefixParts.size() > pathParts.size()) return false;
    for (qsizetype i = 0; i < prefixParts.size(); ++i)
        if (pathParts.at(i) != prefixParts.at(i)) return false;
    return true;
}

// Replaces only a leading "~" that stands for the given home: with home "/Users/a", "~/Pictures"
// becomes "/Users/a/Pictures", as mid(1) keeps the slash. A form such as "~b/Pictures" is returned
// unchanged.
QString expandTilde(const QString& path, const QString& home)
{
    if (path == QLatin1String("~")) return home;
    if (path.startsWith(QLatin1String("~/"))) return home + path.mid(1);
    return path;
}

// Takes seconds counted from the start of 2001 in UTC, fractions included: 86400.5 gives 2 January
// 2001, 00:00:00.500. A missing, non-numeric or infinite value gives an invalid date, which the
// rest of the code treats as "undated".
QDateTime dateFromReferenceSeconds(const QVariant& value)
{
    bool ok = false;
    const double seconds = value.toDouble(&ok);
    if (!value.isValid() || !ok || !std::isfinite(seconds)) return QDateTime();
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return reference.addMSecs(qint64(seconds * 1000.0));
}

// A missing key and a value of another type both give an empty string; numbers are not converted,
// so callers need to test only for empty.
QString stringValue(const QVariantMap& map, const char* key)
{
    const QVariant value = map.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QString foldedForSearch(const QString& text)
{
    // Compatibility decomposition splits an accented letter into its base letter and a combining
    // mark. Dropping the marks and folding case then makes "É", "é" and "e" equal.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing) folded.append(c);
    return folded.toCaseFolded();
}

} // namespace ApertureIPhotoSheetDetail

// MARK: - Photo

QString ApertureIPhotoSheetPhoto::subtitle() const
{
    // Without this an undated photo would go to the formatter with an invalid date; it gets an
    // empty subtitle instead.
    if (!date.isValid()) return QString();
    static const QLocale formatter;
    return formatter.toString(date.toLocalTime(), QLocale::ShortFormat);
}

QVariantMap ApertureIPhotoSheetPhoto::browserItem() const
{
    // The browser draws the thumbnail, not the full picture. thumbnailPath is empty when the
    // library's thumbnail was missing or refused, while the photo itself can still be imported.
    return {
        {QStringLiteral("imageUID"), photoID},
        {QStringLiteral("imageRepresentationType"), Platform::ImageBrowserPathRepresentationType},
        {QStringLiteral("imageRepresentation"), thumbnailPath},
        {QStringLiteral("imageTitle"), title},
        {QStringLiteral("imageSubtitle"), subtitle()},
    };
}

// MARK: - Sheet

ApertureIPhotoSheet::ApertureIPhotoSheet(int mode) : mode_(mode == 1 ? 1 : 0)
{
    // The initializer has turned any mode other than 1 into 0, so the tests for 0 and for 1
    // elsewhere cover every case.
    registerNib();
}

ApertureIPhotoSheet::~ApertureIPhotoSheet()
{
    // nibDidLoad() made this sheet the view's delegate; the link is cut so that a view outliving
    // the sheet cannot call it.
    if (imageBrowserView_) imageBrowserView_->setDelegate(nullptr);
    stopAccessingLibrary();
}

// The library is read before init(), so the albums are in place when nibDidLoad() fills the table.
// A sheet is returned even when the read failed; the caller learns of it by opening the sheet,
// which then shows the error.
std::shared_ptr<ApertureIPhotoSheet> ApertureIPhotoSheet::createWithMode(int mode, QObject* delegate)
{
    std::shared_ptr<ApertureIPhotoSheet> sheet(new ApertureIPhotoSheet(mode));
    sheet->setDelegate(delegate);
    sheet->readLibrary();
    sheet->init();
    return sheet;
}

void ApertureIPhotoSheet::readLibrary()
{
    error_ = Platform::Error();
    // The chain stops at the first false, and each step relies on what the one before stored. The
    // first step may run a modal panel, so creating a sheet can block on the user, and a cancelled
    // panel ends in the same error as an unreadable library.
    const bool read = buildLibraryPath() && loadPhotoDictionary() && buildMasterImageDictionary() && buildAlbumsArray();
    if (read) return;
    error_ = noLibraryFoundError();
    // Nothing will be imported: give the bookmarked location up at once.
    stopAccessingLibrary();
}

QString ApertureIPhotoSheet::realHomeFolder()
{
    const QString& override = ApertureIPhotoSheetDetail::realHomeOverride();
    return override.isEmpty() ? QDir::homePath() : override;
}

void ApertureIPhotoSheet::setRealHomeFolderForTesting(const QString& folder)
{
    // Holds for every sheet created afterwards, until it is set to an empty string again.
    ApertureIPhotoSheetDetail::realHomeOverride() = folder;
}

bool ApertureIPhotoSheet::pathLiesInside(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty()) return false;
    // Canonical paths have links and ".." resolved and are empty for anything that does not exist,
    // so both path and folder must exist for the answer to be true.
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (canonicalPath.isEmpty() || canonicalFolder.isEmpty()) return false;
    return ApertureIPhotoSheetDetail::componentsBeginWith(canonicalPath, canonicalFolder);
}

bool ApertureIPhotoSheet::containsIgnoringCaseAndDiacritics(const QString& text, const QString& search)
{
    using ApertureIPhotoSheetDetail::foldedForSearch;
    // An empty search text is contained in every title. "cafe" finds "Café", and the other way
    // round.
    return foldedForSearch(text).contains(foldedForSearch(search));
}

// Turns a path from the library's data into the canonical path of an existing file inside the
// library folder, or an empty string. Relative paths start from the library folder. Since links
// and ".." are resolved before the folder test, "../other.jpg" or a link that leads outside is
// refused even though it starts in the library.
QString ApertureIPhotoSheet::checkedLibraryFile(const QString& path) const
{
    if (path.isEmpty() || libraryFolder_.isEmpty()) return QString();
    const QString absolute = QDir(libraryFolder_).absoluteFilePath(path);
    const QFileInfo info(absolute);
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isFile()) return QString();
    // libraryFolder_ was made canonical by buildLibraryPath(); comparing a canonical path with an
    // unresolved folder would refuse valid files whenever the library is reached through a link.
    if (!ApertureIPhotoSheetDetail::componentsBeginWith(canonical, libraryFolder_)) return QString();
    return canonical;
}

void ApertureIPhotoSheet::stopAccessingLibrary()
{
    // accessedURL_ is set only while access is running, so this may be called from every exit
    // path, repeatedly, and still stops each started access once.
    if (accessedURL_.isEmpty()) return;
    Platform::Bookmark::stopAccessingSecurityScopedResource(accessedURL_);
    accessedURL_.clear();
}

// Finds the library in three attempts: the configured path if it lies in the home's Pictures
// folder, then a stored bookmark that covers the configured path, then a panel asking the user.
// Sets pathToLibrary_ to the location found and libraryFolder_ to the canonical folder that all
// file checks use.
bool ApertureIPhotoSheet::buildLibraryPath()
{
    using namespace ApertureIPhotoSheetDetail;
    pathToLibrary_.clear();
    libraryFolder_.clear();
    const QString home = realHomeFolder();
    QString library;
    QString bookmarkKey;
    Platform::Error readError;
    if (mode_ == 0) {
        const QVariantMap preferences =
            Platform::PropertyList::readXmlFile(home + QStringLiteral("/Library/Preferences/com.apple.iPhoto.plist"), &readError)
                .toMap();
        library = expandTilde(stringValue(preferences, "RootDirectory"), home);
        // Only mode 0 has a default location. In mode 1 the path may stay empty, which skips the
        // first two attempts and leads straight to the panel.
        if (library.isEmpty()) library = QDir(home).filePath(QStringLiteral("Pictures/iPhoto Library"));
        bookmarkKey = IPhotoBookmarkKey;
    } else {
        const QVariantMap preferences =
            Platform::PropertyList::readXmlFile(home + QStringLiteral("/Library/Preferences/com.apple.Aperture.plist"), &readError)
                .toMap();
        library = expandTilde(stringValue(preferences, "LibraryPath"), home);
        if (library.isEmpty()) library = expandTilde(stringValue(preferences, "XMLDataFilePath"), home);
        bookmarkKey = ApertureBookmarkKey;
    }

    bool chosen = false;
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    // Existence is not tested here but at the end of the method, so a configured path under
    // Pictures that is missing ends the search without asking the user.
    if (!library.isEmpty() && componentsBeginWith(library, home + QStringLiteral("/Pictures"))) {
        chosen = true;
    } else if (!library.isEmpty() && defaults && !defaults->dataForKey(bookmarkKey).isEmpty()) {
        bool stale = false;
        const QUrl resolved = Platform::Bookmark::resolveBookmarkData(defaults->dataForKey(bookmarkKey),
                                                                      Platform::Bookmark::ResolutionWithSecurityScope, &stale);
        // A bookmark counts only if it still covers the configured library: one for "/Volumes/A"
        // serves "/Volumes/A/Lib", but not "/Volumes/B/Lib" after the preference has changed.
        if (resolved.isValid() && resolved.isLocalFile() && !stale && componentsBeginWith(library, resolved.toLocalFile())) {
            // Access has to start before the existence test below, which looks inside the
            // bookmarked location. The URL is remembered only if access started, so that stopping
            // always matches a start.
            if (Platform::Bookmark::startAccessingSecurityScopedResource(resolved)) accessedURL_ = resolved;
            library = resolved.toLocalFile();
            if (QFileInfo::exists(xmlDataPathForLibaryPath(library)))
                chosen = true;
            else
                stopAccessingLibrary();
        }
    }
    if (!chosen) {
        Platform::OpenPanel* panel = Platform::OpenPanel::openPanel();
        panel->setCanChooseDirectories(true);
        panel->setCanChooseFiles(true);
        panel->setAllowsMultipleSelection(false);
        // Starts the panel in the folder that contains the library, where the library itself can
        // be selected.
        if (!library.isEmpty()) panel->setDirectoryURL(QFileInfo(library).absolutePath());
        panel->setMessage(text("_SelectiPhotoApertureLibMessage"));
        if (panel->runModal() != Platform::ModalResponseOK || panel->URLs().isEmpty()) return false;
        library = panel->URLs().constFirst();
        Platform::Error bookmarkError;
        // The bookmark is stored under the key of this mode, so the next sheet can find the
        // location without asking. If none can be made, that is only logged and the chosen library
        // is still used this time.
        const QByteArray bookmark = Platform::Bookmark::bookmarkData(
            QUrl::fromLocalFile(library), Platform::Bookmark::CreationWithSecurityScope, &bookmarkError);
        if (!bookmark.isEmpty() && defaults)
            defaults->setObject(bookmark, bookmarkKey);
        else
            Platform::log(QStringLiteral("ApertureIPhotoSheet: no bookmark of %1: %2").arg(library, bookmarkError.description()));
    }
    const QFileInfo info(library);
    if (!info.exists()) return false;
    pathToLibrary_ = library;
    // The user may have picked the data file itself: for "/x/Lib/AlbumData.xml" the library folder
    // is "/x/Lib", while pathToLibrary_ keeps the file's path.
    libraryFolder_ = (info.isDir() ? info : QFileInfo(info.absolutePath())).canonicalFilePath();
    return !libraryFolder_.isEmpty();
}

// Accepts either a library folder or the data file itself. Mode 1 prefers ApertureData.xml and
// falls back to AlbumData.xml when the folder has no such file. The returned path need not exist,
// so callers check it.
QString ApertureIPhotoSheet::xmlDataPathForLibaryPath(const QString& path) const
{
    const QString albumData = QStringLiteral("AlbumData.xml");
    const QString apertureData = QStringLiteral("ApertureData.xml");
    if (mode_ == 1) {
        if (path.endsWith(apertureData)) return path;
        const QString joined = QDir(path).filePath(apertureData);
        if (QFileInfo::exists(joined)) return joined;
    }
    if (path.endsWith(albumData)) return path;
    return QDir(path).filePath(albumData);
}

bool ApertureIPhotoSheet::loadPhotoDictionary()
{
    photoDictionary_.clear();
    // The album file too must be the library's own, not a link out of it.
    const QString albumFile = checkedLibraryFile(xmlDataPathForLibaryPath(pathToLibrary_));
    if (albumFile.isEmpty()) return false;
    Platform::Error readError;
    const QVariant root = Platform::PropertyList::readXmlFile(albumFile, &readError);
    // A root of any other type than a dictionary, as well as a failed read, makes the library
    // unusable.
    if (root.typeId() != QMetaType::QVariantMap) {
        Platform::log(QStringLiteral("ApertureIPhotoSheet: cannot read %1: %2").arg(albumFile, readError.description()));
        return false;
    }
    photoDictionary_ = root.toMap();
    return true;
}

bool ApertureIPhotoSheet::buildMasterImageDictionary()
{
    using namespace ApertureIPhotoSheetDetail;
    masterImages_.clear();
    const QVariantMap list = photoDictionary_.value(QStringLiteral("Master Image List")).toMap();
    // A missing list, one of the wrong type and an empty one all arrive here as an empty map.
    if (list.isEmpty()) return false;
    int refused = 0;
    for (auto it = list.constBegin(); it != list.constEnd(); ++it) {
        const QVariantMap entry = it.value().toMap();
        // An entry that is not a dictionary, or has no ImagePath string, yields an empty path and
        // is counted as refused like a missing file.
        const QString imagePath = checkedLibraryFile(stringValue(entry, "ImagePath"));
        if (imagePath.isEmpty()) {
            ++refused;
            continue;
        }
        auto photo = std::make_shared<ApertureIPhotoSheetPhoto>();
        photo->photoID = it.key();
        photo->title = stringValue(entry, "Caption");
        photo->imagePath = imagePath;
        // Unlike the picture, a refused thumbnail does not exclude the photo.
        photo->thumbnailPath = checkedLibraryFile(stringValue(entry, "ThumbPath"));
        photo->date = dateFromReferenceSeconds(entry.value(QStringLiteral("DateAsTimerInterval")));
        // Stored under the library's own key, which is how the albums' key lists refer to photos.
        masterImages_.insert(it.key(), photo);
    }
    if (refused)
        Platform::log(QStringLiteral("ApertureIPhotoSheet: %1 photos of %2 left out: their files are missing or outside the library")
                                 .arg(refused)
                                 .arg(pathToLibrary_));
    // Succeeds if at least one photo is usable; refused ones are only logged.
    return !masterImages_.isEmpty();
}

bool ApertureIPhotoSheet::buildAlbumsArray()
{
    using namespace ApertureIPhotoSheetDetail;
    albumsArray_.clear();
    const QVariantList list = photoDictionary_.value(QStringLiteral("List of Albums")).toList();
    if (list.isEmpty()) return false;
    for (const QVariant& value : list) {
        const QVariantMap entry = value.toMap();
        auto album = std::make_shared<ApertureIPhotoSheetAlbum>();
        album->title = stringValue(entry, "AlbumName");
        // Keys without an entry, among them photos refused earlier, are skipped. Albums share the
        // photo objects, so a photo in two albums exists once. An album left without photos is
        // still listed.
        for (const QVariant& key : entry.value(QStringLiteral("KeyList")).toList())
            if (ApertureIPhotoSheetPhotoRef photo = masterImages_.value(key.toString())) album->photos.append(photo);
        // Undated photos first, as the earliest.
        std::stable_sort(album->photos.begin(), album->photos.end(),
                         [](const ApertureIPhotoSheetPhotoRef& a, const ApertureIPhotoSheetPhotoRef& b) {
                             // Two undated photos compare as equal, so the stable sort leaves them
                             // in album order; returning true for both directions would break the
                             // ordering std::stable_sort requires.
                             if (!a->date.isValid()) return b->date.isValid();
                             return b->date.isValid() && a->date < b->date;
                         });
        albumsArray_.append(album);
    }
    return true;
}

Platform::Error ApertureIPhotoSheet::noLibraryFoundError() const
{
    using ApertureIPhotoSheetDetail::text;
    if (mode_ == 0)
        return Platform::Error(QStringLiteral("orvanta"), 0, text("_ApertureIPhotoSheet_NoIPhotoLibraryFoundHeadline"),
                               text("_ApertureIPhotoSheet_NoIPhotoLibraryFoundText"));
    return Platform::Error(QStringLiteral("orvanta"), 0, text("_ApertureIPhotoSheet_NoApertureLibraryFoundHeadline"),
                           text("_ApertureIPhotoSheet_NoApertureLibraryFoundText"));
}

QString ApertureIPhotoSheet::titleForHeader() const
{
    return ApertureIPhotoSheetDetail::text(mode_ == 0 ? "_ApertureIPhotoSheet_TitleIPhoto" : "_ApertureIPhotoSheet_TitleAperture");
}

void ApertureIPhotoSheet::openAsSheetModalForWindow(Platform::Window* window)
{
    // A failed read means there are no albums to show, so the alert takes the sheet's place and
    // the sheet itself is never opened.
    if (!error_.isNull()) {
        stopAccessingLibrary();
        Platform::Alert::alertWithError(error_)->beginSheetModalForWindow(window, [](int) {});
        return;
    }
    // Opens on the first album unless one was selected before.
    if (selectedAlbum_ < 0 && !albumsArray_.isEmpty()) selectAlbumAtIndex(0);
    BaseSheet::openAsSheetModalForWindow(window);
}

void ApertureIPhotoSheet::nibDidLoad()
{
    if (albumsTableView_) {
        albumsTableView_->clear();
        for (const auto& album : albumsArray_) albumsTableView_->addItem(album->title);
        // Connected after the rows are added, so filling the table cannot trigger a selection. The
        // comparison ends the loop in which selectAlbumAtIndex() sets the row and the row change
        // calls back.
        QObject::connect(albumsTableView_.data(), &QListWidget::currentRowChanged, this, [this](int row) {
            if (row != selectedAlbum_) selectAlbumAtIndex(row);
        });
    }
    if (searchField_)
        QObject::connect(searchField_.data(), &QLineEdit::textChanged, this, [this](const QString& value) {
            // Ignores the change that setSearchString() or selectAlbumAtIndex() made itself, as
            // both update searchString_ before the field.
            if (value != searchString_) setSearchString(value);
        });
    if (imageBrowserView_) imageBrowserView_->setDelegate(this);
    updateImportButton();
}

void ApertureIPhotoSheet::selectAlbumAtIndex(int index)
{
    // Anything out of range becomes -1, "no album": with three albums, index 3 empties the
    // browser. It is stored before the table row is set, because the row's signal handler compares
    // against it.
    selectedAlbum_ = (index >= 0 && index < albumsArray_.size()) ? index : -1;
    if (albumsTableView_ && albumsTableView_->currentRow() != selectedAlbum_) albumsTableView_->setCurrentRow(selectedAlbum_);
    // A new album starts unfiltered. The string is cleared before the field, so the field's signal
    // finds nothing changed and the list is arranged only once, below.
    searchString_.clear();
    if (searchField_ && !searchField_->text().isEmpty()) searchField_->clear();
    rearrange();
}

void ApertureIPhotoSheet::setSearchString(const QString& value)
{
    searchString_ = value;
    if (searchField_ && searchField_->text() != value) searchField_->setText(value);
    rearrange();
}

// Rebuilds arranged_ from the selected album and the search text, keeping the album's date order.
// Whatever changes either of them must call this, or the browser would show something other than
// what import() reads.
void ApertureIPhotoSheet::rearrange()
{
    arranged_.clear();
    if (selectedAlbum_ >= 0)
        for (const ApertureIPhotoSheetPhotoRef& photo : albumsArray_.at(selectedAlbum_)->photos)
            if (searchString_.isEmpty() || containsIgnoringCaseAndDiacritics(photo->title, searchString_)) arranged_.append(photo);
    if (imageBrowserView_) {
        QVariantList items;
        for (const ApertureIPhotoSheetPhotoRef& photo : arranged_) items.append(photo->browserItem());
        // The old indexes point into the previous list; kept, they would select different photos
        // in the new one.
        imageBrowserView_->setSelectionIndexes(QList<qint64>());
        imageBrowserView_->setContent(items);
    }
    updateImportButton();
}

void ApertureIPhotoSheet::import(QObject*)
{
    QVariantList photos;
    if (imageBrowserView_) {
        QList<qint64> indexes = imageBrowserView_->selectionIndexes();
        // Hands the photos over in the order shown, whatever order the view reports its selection
        // in.
        std::sort(indexes.begin(), indexes.end());
        for (qint64 index : indexes) {
            // Skips positions beyond the arranged list, which at() must not be given.
            if (index < 0 || index >= arranged_.size()) continue;
            const ApertureIPhotoSheetPhotoRef& photo = arranged_.at(index);
            // Checked again: the library may have changed since it was read.
            const QString imagePath = checkedLibraryFile(photo->imagePath);
            if (imagePath.isEmpty()) {
                Platform::log(QStringLiteral("ApertureIPhotoSheet: %1 is no longer a picture of the library").arg(photo->imagePath));
                continue;
            }
            // The title is added only when there is one, and the date is not passed on although
            // the browser shows it.
            QVariantMap entry{{QStringLiteral("imagePath"), imagePath}};
            if (!photo->title.isEmpty()) entry.insert(QStringLiteral("title"), photo->title);
            photos.append(entry);
        }
    }
    // Copied to a local because nothing of the sheet is used after close(), which may release it.
    // As a QPointer it also turns null if the delegate is destroyed meanwhile.
    QPointer<QObject> target = delegate_;
    stopAccessingLibrary();
    close(this);
    // Also called with an empty list when nothing usable was selected. A missing delegate, or one
    // that does not adopt the protocol, gives null and is skipped.
    if (auto* receiver = dynamic_cast<ApertureIPhotoSheetDelegateProtocol*>(target.data()))
        receiver->apertureIPhotoSheetImportPhotos(photos);
}

// The delegate is not told; the sheet just gives up its access to the library and closes.
void ApertureIPhotoSheet::cancel(QObject*)
{
    stopAccessingLibrary();
    close(this);
}

void ApertureIPhotoSheet::registerNib()
{
    using namespace ApertureIPhotoSheetDetail;
    // The function builds the views for the owner it is given and captures nothing, so one
    // registration serves every sheet.
    MediaSheetNib::registerOwnedNib<ApertureIPhotoSheet>(className, [](Platform::NibContext& nib, ApertureIPhotoSheet* owner) {
        const qreal width = 760;
        Platform::View* content = MediaSheetNib::makeContentView(nib, width, 420);
        auto* columns = new QHBoxLayout(content);
        columns->setContentsMargins(12, 12, 12, 12);
        columns->setSpacing(10);

        auto* albums = new QListWidget(content);
        albums->setObjectName(QStringLiteral("albumsTableView"));
        albums->setSelectionMode(QAbstractItemView::SingleSelection);
        albums->setFixedWidth(190);
        columns->addWidget(albums);

        auto* right = new QVBoxLayout();
        right->setSpacing(8);
        auto* search = new QLineEdit(content);
        search->setObjectName(QStringLiteral("searchField"));
        search->setClearButtonEnabled(true);
        search->setPlaceholderText(commonText("_Common_Search"));
        auto* searchRow = new QHBoxLayout();
        searchRow->addStretch(1);
        search->setFixedWidth(220);
        searchRow->addWidget(search);
        right->addLayout(searchRow);
        auto* browser = new Platform::ImageBrowserView(content);
        browser->setObjectName(QStringLiteral("imageBrowserView"));
        browser->setZoomValue(0.35);
        right->addWidget(browser, 1);
        columns->addLayout(right, 1);

        Platform::View* bar = nib.make<Platform::View>(QRectF(0, 0, width, 44));
        bar->setAutoresizingMask(Platform::ViewWidthSizable);
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(16, 8, 16, 8);
        row->addStretch(1);
        auto* cancel = new QPushButton(commonText("_Common_CancelButton"), bar);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        // Keeps Cancel from becoming the button that Return presses; that is the import button.
        cancel->setAutoDefault(false);
        auto* import = new QPushButton(text("_ApertureIPhotoSheet_ImportButton"), bar);
        import->setObjectName(QStringLiteral("importButton"));
        import->setDefault(true);
        for (QPushButton* button : {cancel, import}) {
            button->setMinimumWidth(96);
            row->addWidget(button);
        }

        BaseSheet::installNibViews(nib, owner, content, bar);
        // Until these are set the owner has no views, which is why the methods using them test for
        // null first.
        owner->albumsTableView_ = albums;
        owner->searchField_ = search;
        owner->imageBrowserView_ = browser;
        owner->importButton_ = import;
        BaseSheet::connectClicked(cancel, owner, &ApertureIPhotoSheet::cancel);
        BaseSheet::connectClicked(import, owner, &ApertureIPhotoSheet::import);
    });
}

// MARK: - Class object

ApertureIPhotoSheetClassObject::ApertureIPhotoSheetClassObject()
    : ApertureIPhotoSheetClass(ApertureIPhotoSheetDetail::className, QStringLiteral("BaseSheet"))
{
}

std::shared_ptr<BaseSheet> ApertureIPhotoSheetClassObject::createApertureIPhotoSheet(int mode, QObject* delegate) const
{
    // Gives a sheet even if no library was found; opening it then shows the error.
    return ApertureIPhotoSheet::createWithMode(mode, delegate);
}

// Until this has run, looking the class up by name finds nothing and the add-media chooser does
// not offer this source.
void ApertureIPhotoSheetClassObject::registerClass()
{
    Platform::ClassRegistry::shared().registerClass(std::make_unique<ApertureIPhotoSheetClassObject>());
}

#include "moc_ApertureIPhotoSheet.cpp"
