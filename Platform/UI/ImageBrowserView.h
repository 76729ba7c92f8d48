#pragma once

#include "Platform/Base/Guarded.h"
#include "Platform/Base/KeyValueCoding.h"

#include <QImage>
#include <QListView>
#include <QList>
#include <QVariant>
#include <memory>

namespace Platform {

class ImageBrowserView;

// What an item's "imageRepresentation" holds, named by its
// "imageRepresentationType".
inline const QString ImageBrowserImageRepresentationType = QStringLiteral("ImageBrowserImageRepresentationType"); // QImage or QPixmap
inline const QString ImageBrowserPathRepresentationType = QStringLiteral("ImageBrowserPathRepresentationType");   // a file path
inline const QString ImageBrowserURLRepresentationType = QStringLiteral("ImageBrowserURLRepresentationType");     // a QUrl (local files only)

// The items an image browser shows: either its content (a list, set or bound
// as "content") or what its data source answers. Main thread only; neither
// is owned: a data source or delegate clears itself from the browser before
// it goes away.
class ImageBrowserDataSource {
public:
    virtual ~ImageBrowserDataSource() = default;
    virtual qint64 numberOfItemsInImageBrowser(ImageBrowserView* browser);
    virtual QVariant imageBrowserItemAtIndex(ImageBrowserView* browser, qint64 index);
};

class ImageBrowserDelegate {
public:
    virtual ~ImageBrowserDelegate() = default;
    // The selection changed, by the user or in code.
    virtual void imageBrowserSelectionDidChange(ImageBrowserView* browser);
    virtual void imageBrowserCellWasDoubleClickedAtIndex(ImageBrowserView* browser, qint64 index);
    // A right click on an item (it is selected first) or on the background,
    // with the click's place on the screen.
    virtual void imageBrowserCellWasRightClickedAtIndex(ImageBrowserView* browser, qint64 index,
                                                        const QPoint& globalPosition);
    virtual void imageBrowserBackgroundWasRightClicked(ImageBrowserView* browser, const QPoint& globalPosition);
};

// A grid of thumbnails with a title and a subtitle under each.
//
// An item is an object reached by key-value coding (Ref<Object> or a QObject
// mixing it in) or a QVariantMap, answering the keys "imageUID" (a string
// naming its picture; items with the same UID share a thumbnail),
// "imageRepresentationType", "imageRepresentation", "imageTitle" and
// "imageSubtitle" (optional), and optionally "imageVersion" (a new version
// makes the thumbnail again). An item without a UID is known by its object
// identity (for maps: by its index).
//
// Thumbnails are made lazily, only for items the view paints, on worker
// threads (files are never read on the main thread); until one arrives, and
// for a picture that cannot be read or a URL that is no local file, the cell
// shows a neutral frame. Thumbnails are kept by UID while their items stay.
//
// zoomValue (0 smallest, 1 largest cells; 0.5 by default) sets the cell size.
// Selection indexes are item indexes, ascending; the key "selectionIndexes"
// is observable by key-value observation and bindable, and "content" is
// bindable (e.g. to an array controller's "arrangedObjects").
class ImageBrowserView : public QListView, public KeyValueCoding {
    Q_OBJECT
    Q_CLASSINFO("exposedBindings", "content selectionIndexes")

public:
    explicit ImageBrowserView(QWidget* parent = nullptr);
    ~ImageBrowserView() override;

    QString className() const override { return QStringLiteral("ImageBrowserView"); }

    // --- items
    ImageBrowserDataSource* dataSource() const { return dataSource_; }
    void setDataSource(ImageBrowserDataSource* dataSource);
    ImageBrowserDelegate* delegate() const { return delegate_; }
    void setDelegate(ImageBrowserDelegate* delegate) { delegate_ = delegate; }
    // A list of items (invalid: none). While content is set the data source
    // is not asked.
    QVariant content() const { return content_; }
    Q_INVOKABLE void setContent(const QVariant& content);
    // Reads the items anew (from the content or the data source). The
    // selection keeps the indexes that still exist.
    Q_INVOKABLE void reloadData();
    qint64 numberOfItems() const;
    QVariant itemAtIndex(qint64 index) const;

    // --- zoom
    double zoomValue() const { return zoomValue_; }
    // Clamped to 0...1.
    void setZoomValue(double zoom);
    // The side of a cell's picture area at the present zoom, in points.
    int imageSide() const;

    // --- selection
    QList<qint64> selectionIndexes() const { return selection_; }
    // Indexes out of range are dropped.
    void setSelectionIndexes(const QList<qint64>& indexes, bool byExtendingSelection = false);
    Q_INVOKABLE void setSelectionIndexes(const QVariant& indexes);

    // --- thumbnails
    // The thumbnail made for the item at index; null while none is made yet.
    QImage thumbnailAtIndex(qint64 index) const;
    // Thumbnails asked for and not yet arrived.
    int pendingThumbnailCount() const;
    // The item whose cell holds point (view coordinates); -1 for the background.
    qint64 indexOfItemAtPoint(const QPoint& point) const;

    QVariant valueForKey(const QString& key) const override;
    bool automaticallyNotifiesObserversForKey(const QString& key) const override;

    // Internal: the model's request for a thumbnail (made only for painted cells).
    void requestThumbnail(qint64 index) const;

protected:
    void applyValueForKey(const QVariant& value, const QString& key) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class Model;
    class CellDelegate;
    struct Loader;
    void applyZoom();
    void selectionDidChange();
    void thumbnailArrived(const QString& uid, const QVariant& version, const QImage& image);

    Platform::Guarded<ImageBrowserDataSource> dataSource_;
    Platform::Guarded<ImageBrowserDelegate> delegate_;
    QVariant content_;
    double zoomValue_ = 0.5;
    QList<qint64> selection_;
    bool settingSelection_ = false;
    Model* model_ = nullptr;
    std::unique_ptr<Loader> loader_;
};

} // namespace Platform
