#include "Platform/UI/ImageBrowserView.h"

#include "Platform/Base/Object.h"
#include "Platform/Base/SafeFile.h"
#include "Platform/UI/Bindings.h"

#include <QAbstractListModel>
#include <QContextMenuEvent>
#include <QHash>
#include <QFile>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSet>
#include <QStyledItemDelegate>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace Platform {

// ---------------------------------------------------------------- protocols

qint64 ImageBrowserDataSource::numberOfItemsInImageBrowser(ImageBrowserView*)
{
    return 0;
}

QVariant ImageBrowserDataSource::imageBrowserItemAtIndex(ImageBrowserView*, qint64)
{
    return {};
}

void ImageBrowserDelegate::imageBrowserSelectionDidChange(ImageBrowserView*) {}
void ImageBrowserDelegate::imageBrowserCellWasDoubleClickedAtIndex(ImageBrowserView*, qint64) {}
void ImageBrowserDelegate::imageBrowserCellWasRightClickedAtIndex(ImageBrowserView*, qint64, const QPoint&) {}
void ImageBrowserDelegate::imageBrowserBackgroundWasRightClicked(ImageBrowserView*, const QPoint&) {}

namespace ImageBrowserViewDetail {

constexpr int smallestSide = 48;
constexpr int largestSide = 320;
// Thumbnails are made once at the largest cell size and scaled when drawn.
constexpr int thumbnailSide = largestSide;
constexpr int cellMargin = 8;
constexpr int titleHeight = 16;
constexpr int subtitleHeight = 14;
constexpr int SubtitleRole = Qt::UserRole + 1;
constexpr int LoadedRole = Qt::UserRole + 2;

// What a cell shows of an item.
struct ItemInfo {
    QString uid;
    QString type;
    QVariant representation;
    QString title;
    QString subtitle;
    QVariant version;
};

ItemInfo infoOf(const QVariant& item, qint64 index)
{
    ItemInfo info;
    auto read = [&](const char* key) -> QVariant {
        const QString k = QString::fromLatin1(key);
        if (const KeyValueCoding* object = kvcFromVariant(item)) return object->valueForKey(k);
        if (item.metaType() == QMetaType::fromType<QVariantMap>()) return item.toMap().value(k);
        return {};
    };
    info.uid = read("imageUID").toString();
    if (info.uid.isEmpty()) {
        const KeyValueCoding* object = kvcFromVariant(item);
        info.uid = object ? QStringLiteral("@%1").arg(quintptr(object), 0, 16) : QStringLiteral("#%1").arg(index);
    }
    info.type = read("imageRepresentationType").toString();
    info.representation = read("imageRepresentation");
    info.title = read("imageTitle").toString();
    info.subtitle = read("imageSubtitle").toString();
    info.version = read("imageVersion");
    return info;
}

// Where a thumbnail comes from, in a form a worker may use: a file path or
// an image (QPixmap is turned into a QImage on the main thread).
struct Source {
    QString path;
    QImage image;
};

Source sourceOf(const ItemInfo& info)
{
    Source source;
    if (info.type == ImageBrowserPathRepresentationType) {
        source.path = info.representation.toString();
    } else if (info.type == ImageBrowserURLRepresentationType) {
        const QUrl url = info.representation.toUrl();
        if (url.isLocalFile()) source.path = url.toLocalFile();
    } else if (info.type == ImageBrowserImageRepresentationType) {
        if (info.representation.metaType() == QMetaType::fromType<QImage>())
            source.image = info.representation.value<QImage>();
        else if (info.representation.metaType() == QMetaType::fromType<QPixmap>())
            source.image = info.representation.value<QPixmap>().toImage();
    }
    return source;
}

// Runs on a worker: reads at most what the thumbnail needs.
QImage makeThumbnail(const Source& source)
{
    QImage image;
    if (!source.path.isEmpty()) {
        // A pipe or a device among the pictures is skipped, never waited on.
        QFile file;
        if (!SafeFile::open(file, source.path, {SafeFile::MaxPictureBytes, QString(), true})) return image;
        QImageReader reader(&file);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        if (size.isValid() && (size.width() > thumbnailSide || size.height() > thumbnailSide))
            reader.setScaledSize(size.scaled(thumbnailSide, thumbnailSide, Qt::KeepAspectRatio));
        image = reader.read();
    } else {
        image = source.image;
    }
    if (image.isNull()) return image;
    if (image.width() > thumbnailSide || image.height() > thumbnailSide)
        image = image.scaled(thumbnailSide, thumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QThreadPool& pool()
{
    static QThreadPool threads;
    static const bool configured = [] {
        threads.setMaxThreadCount(2);
        return true;
    }();
    (void)configured;
    return threads;
}

// Shared by a browser and its workers' jobs: a job posts its result only
// while the browser lives, and the browser cannot go away while a job posts.
struct Guard {
    QMutex mutex;
    ImageBrowserView* browser = nullptr;
};

} // namespace ImageBrowserViewDetail

// ---------------------------------------------------------------- loader

struct ImageBrowserView::Loader {
    struct Entry {
        QVariant version;
        QImage image;
        bool done = false;
    };
    std::shared_ptr<ImageBrowserViewDetail::Guard> guard = std::make_shared<ImageBrowserViewDetail::Guard>();
    QHash<QString, Entry> entries; // by UID
    int pending = 0;
};

// ---------------------------------------------------------------- model

class ImageBrowserView::Model : public QAbstractListModel {
public:
    explicit Model(ImageBrowserView* browser) : QAbstractListModel(browser), browser_(browser) {}

    void reset(QList<ImageBrowserViewDetail::ItemInfo> items)
    {
        beginResetModel();
        items_ = std::move(items);
        rowsByUid_.clear();
        for (qsizetype i = 0; i < items_.size(); ++i) rowsByUid_[items_[i].uid].append(int(i));
        endResetModel();
    }
    const QList<ImageBrowserViewDetail::ItemInfo>& items() const { return items_; }
    void changedUid(const QString& uid)
    {
        for (int row : rowsByUid_.value(uid)) emit dataChanged(index(row), index(row));
    }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(items_.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= items_.size()) return {};
        const ImageBrowserViewDetail::ItemInfo& item = items_[index.row()];
        switch (role) {
        case Qt::DisplayRole:
            return item.title;
        case ImageBrowserViewDetail::SubtitleRole:
            return item.subtitle;
        case Qt::ToolTipRole:
            return item.subtitle.isEmpty() ? item.title : item.title + QLatin1Char('\n') + item.subtitle;
        case Qt::DecorationRole: {
            // Asked only for cells being painted: the lazy loading hangs on it.
            const QImage image = browser_->thumbnailAtIndex(index.row());
            if (image.isNull()) browser_->requestThumbnail(index.row());
            return image;
        }
        default:
            return {};
        }
    }

private:
    ImageBrowserView* browser_;
    QList<ImageBrowserViewDetail::ItemInfo> items_;
    QHash<QString, QList<int>> rowsByUid_;
};

// ---------------------------------------------------------------- cells

class ImageBrowserView::CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(ImageBrowserView* browser) : QStyledItemDelegate(browser), browser_(browser) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        const int side = browser_->imageSide();
        return QSize(side + 2 * ImageBrowserViewDetail::cellMargin,
                     side + 2 * ImageBrowserViewDetail::cellMargin + ImageBrowserViewDetail::titleHeight
                         + ImageBrowserViewDetail::subtitleHeight);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        using namespace ImageBrowserViewDetail;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        const int side = browser_->imageSide();
        const QRect cell = option.rect;
        const QRect imageArea(cell.x() + (cell.width() - side) / 2, cell.y() + cellMargin, side, side);
        const bool selected = option.state & QStyle::State_Selected;
        if (selected) {
            QPainterPath highlight;
            highlight.addRoundedRect(QRectF(imageArea).adjusted(-5, -5, 5, 5), 6, 6);
            painter->fillPath(highlight, option.palette.color(QPalette::Highlight).lighter(150));
        }
        const QImage image = index.data(Qt::DecorationRole).value<QImage>();
        if (image.isNull()) {
            // A neutral frame until the thumbnail arrives (or when there is none).
            const QRectF frame = QRectF(imageArea).adjusted(side * 0.1, side * 0.1, -side * 0.1, -side * 0.1);
            painter->setPen(QPen(QColor(170, 170, 170), 1, Qt::DashLine));
            painter->setBrush(QColor(236, 236, 236));
            painter->drawRoundedRect(frame, 4, 4);
        } else {
            const QSize fitted = image.size().scaled(imageArea.size(), Qt::KeepAspectRatio);
            const QRect target(imageArea.x() + (imageArea.width() - fitted.width()) / 2,
                               imageArea.bottom() + 1 - fitted.height(), fitted.width(), fitted.height());
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(0, 0, 0, 40));
            painter->drawRect(target.translated(2, 2));
            painter->drawImage(target, image);
        }
        QFont titleFont = browser_->QListView::font();
        titleFont.setPixelSize(12);
        painter->setFont(titleFont);
        painter->setPen(option.palette.color(QPalette::Text));
        const QRect titleRect(cell.x() + 2, imageArea.bottom() + 4, cell.width() - 4, titleHeight);
        const QString title = index.data(Qt::DisplayRole).toString();
        painter->drawText(titleRect, Qt::AlignHCenter | Qt::AlignVCenter,
                          QFontMetrics(titleFont).elidedText(title, Qt::ElideMiddle, titleRect.width()));
        const QString subtitle = index.data(SubtitleRole).toString();
        if (!subtitle.isEmpty()) {
            QFont small = titleFont;
            small.setPixelSize(10);
            painter->setFont(small);
            painter->setPen(QColor(120, 120, 120));
            const QRect subtitleRect(titleRect.x(), titleRect.bottom() + 1, titleRect.width(), subtitleHeight);
            painter->drawText(subtitleRect, Qt::AlignHCenter | Qt::AlignTop,
                              QFontMetrics(small).elidedText(subtitle, Qt::ElideRight, subtitleRect.width()));
        }
        painter->restore();
    }

private:
    ImageBrowserView* browser_;
};

// ---------------------------------------------------------------- view

ImageBrowserView::ImageBrowserView(QWidget* parent) : QListView(parent), loader_(std::make_unique<Loader>())
{
    loader_->guard->browser = this;
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setSpacing(4);
    model_ = new Model(this);
    setModel(model_);
    setItemDelegate(new CellDelegate(this));
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selectionDidChange(); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && delegate_) delegate_->imageBrowserCellWasDoubleClickedAtIndex(this, index.row());
    });
    applyZoom();
}

ImageBrowserView::~ImageBrowserView()
{
    // Jobs still running drop their results from here on.
    QMutexLocker lock(&loader_->guard->mutex);
    loader_->guard->browser = nullptr;
}

void ImageBrowserView::setDataSource(ImageBrowserDataSource* dataSource)
{
    dataSource_ = dataSource;
    if (!content_.isValid()) reloadData();
}

void ImageBrowserView::setContent(const QVariant& content)
{
    content_ = content;
    reloadData();
}

qint64 ImageBrowserView::numberOfItems() const
{
    if (content_.isValid()) {
        bool isList = false;
        return listFromVariant(content_, &isList).size();
    }
    return dataSource_ ? std::max<qint64>(0, dataSource_->numberOfItemsInImageBrowser(const_cast<ImageBrowserView*>(this)))
                       : 0;
}

QVariant ImageBrowserView::itemAtIndex(qint64 index) const
{
    if (index < 0) return {};
    if (content_.isValid()) {
        bool isList = false;
        const QVariantList list = listFromVariant(content_, &isList);
        return index < list.size() ? list[index] : QVariant();
    }
    if (!dataSource_ || index >= numberOfItems()) return {};
    return dataSource_->imageBrowserItemAtIndex(const_cast<ImageBrowserView*>(this), index);
}

void ImageBrowserView::reloadData()
{
    QList<ImageBrowserViewDetail::ItemInfo> items;
    bool isList = false;
    // The content is listed once (not once per item).
    const QVariantList content = content_.isValid() ? listFromVariant(content_, &isList) : QVariantList();
    const qint64 count = content_.isValid() ? content.size() : numberOfItems();
    items.reserve(count);
    QSet<QString> uids;
    for (qint64 i = 0; i < count; ++i) {
        items.append(ImageBrowserViewDetail::infoOf(content_.isValid() ? content[i] : itemAtIndex(i), i));
        uids.insert(items.last().uid);
    }
    // Thumbnails of items that left are dropped; those of a new version are made again.
    for (auto it = loader_->entries.begin(); it != loader_->entries.end();) {
        if (!uids.contains(it.key())) {
            it = loader_->entries.erase(it);
            continue;
        }
        ++it;
    }
    for (const ImageBrowserViewDetail::ItemInfo& item : std::as_const(items)) {
        auto it = loader_->entries.find(item.uid);
        if (it != loader_->entries.end() && it->version != item.version) loader_->entries.erase(it);
    }
    const QList<qint64> kept = selection_;
    settingSelection_ = true;
    model_->reset(std::move(items));
    settingSelection_ = false;
    setSelectionIndexes(kept);
    if (selection_ != kept) selectionDidChange();
}

// ---------------------------------------------------------------- zoom

void ImageBrowserView::setZoomValue(double zoom)
{
    if (std::isnan(zoom)) return;
    zoomValue_ = std::clamp(zoom, 0.0, 1.0);
    applyZoom();
}

int ImageBrowserView::imageSide() const
{
    using namespace ImageBrowserViewDetail;
    return int(std::lround(smallestSide + zoomValue_ * (largestSide - smallestSide)));
}

void ImageBrowserView::applyZoom()
{
    using namespace ImageBrowserViewDetail;
    const int side = imageSide();
    setIconSize(QSize(side, side));
    setGridSize(QSize(side + 2 * cellMargin + 8, side + 2 * cellMargin + titleHeight + subtitleHeight + 4));
    doItemsLayout();
    viewport()->update();
}

// ---------------------------------------------------------------- selection

void ImageBrowserView::setSelectionIndexes(const QList<qint64>& indexes, bool byExtendingSelection)
{
    QItemSelection selection;
    const int rows = model_->rowCount(QModelIndex());
    for (qint64 i : indexes)
        if (i >= 0 && i < rows) selection.select(model_->index(int(i)), model_->index(int(i)));
    selectionModel()->select(selection, byExtendingSelection ? QItemSelectionModel::Select
                                                             : QItemSelectionModel::ClearAndSelect);
    // Selecting what is selected already sends nothing; keep the copy current anyway.
    selectionDidChange();
}

void ImageBrowserView::setSelectionIndexes(const QVariant& indexes)
{
    bool isList = false;
    QList<qint64> list;
    if (indexes.metaType() == QMetaType::fromType<QList<qint64>>())
        list = indexes.value<QList<qint64>>();
    else
        for (const QVariant& v : listFromVariant(indexes, &isList)) list.append(v.toLongLong());
    setSelectionIndexes(list, false);
}

void ImageBrowserView::selectionDidChange()
{
    if (settingSelection_) return;
    QList<qint64> now;
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) now.append(index.row());
    std::sort(now.begin(), now.end());
    now.erase(std::unique(now.begin(), now.end()), now.end());
    if (now == selection_) return;
    willChangeValueForKey(QStringLiteral("selectionIndexes"));
    selection_ = now;
    didChangeValueForKey(QStringLiteral("selectionIndexes"));
    if (!infoForBinding(this, QStringLiteral("selectionIndexes")).isNull())
        writeBackBindingValue(this, QStringLiteral("selectionIndexes"), QVariant::fromValue(selection_));
    if (delegate_) delegate_->imageBrowserSelectionDidChange(this);
}

qint64 ImageBrowserView::indexOfItemAtPoint(const QPoint& point) const
{
    const QModelIndex index = indexAt(point);
    return index.isValid() ? index.row() : -1;
}

void ImageBrowserView::contextMenuEvent(QContextMenuEvent* event)
{
    const qint64 index = indexOfItemAtPoint(event->pos());
    if (index >= 0) {
        if (!selection_.contains(index)) setSelectionIndexes(QList<qint64>{index});
        if (delegate_) delegate_->imageBrowserCellWasRightClickedAtIndex(this, index, event->globalPos());
    } else if (delegate_) {
        delegate_->imageBrowserBackgroundWasRightClicked(this, event->globalPos());
    }
    event->accept();
}

// ---------------------------------------------------------------- thumbnails

QImage ImageBrowserView::thumbnailAtIndex(qint64 index) const
{
    if (index < 0 || index >= model_->items().size()) return {};
    return loader_->entries.value(model_->items()[index].uid).image;
}

int ImageBrowserView::pendingThumbnailCount() const
{
    return loader_->pending;
}

void ImageBrowserView::requestThumbnail(qint64 index) const
{
    if (index < 0 || index >= model_->items().size()) return;
    const ImageBrowserViewDetail::ItemInfo& item = model_->items()[index];
    if (loader_->entries.contains(item.uid)) return; // made, failed or on its way
    loader_->entries.insert(item.uid, Loader::Entry{item.version, QImage(), false});
    const ImageBrowserViewDetail::Source source = ImageBrowserViewDetail::sourceOf(item);
    if (source.path.isEmpty() && source.image.isNull()) {
        loader_->entries[item.uid].done = true; // nothing to show: the frame stays
        return;
    }
    ++loader_->pending;
    std::shared_ptr<ImageBrowserViewDetail::Guard> guard = loader_->guard;
    const QString uid = item.uid;
    const QVariant version = item.version;
    ImageBrowserViewDetail::pool().start([guard, source, uid, version] {
        {
            QMutexLocker lock(&guard->mutex);
            if (!guard->browser) return; // the browser went away before the job started
        }
        const QImage image = ImageBrowserViewDetail::makeThumbnail(source);
        QMutexLocker lock(&guard->mutex);
        if (ImageBrowserView* browser = guard->browser)
            QMetaObject::invokeMethod(
                browser, [browser, uid, version, image] { browser->thumbnailArrived(uid, version, image); },
                Qt::QueuedConnection);
    });
}

void ImageBrowserView::thumbnailArrived(const QString& uid, const QVariant& version, const QImage& image)
{
    loader_->pending = std::max(0, loader_->pending - 1);
    auto it = loader_->entries.find(uid);
    // The item left, or a newer version is on its way: this result is stale.
    if (it == loader_->entries.end() || it->done || it->version != version) return;
    it->image = image;
    it->done = true;
    model_->changedUid(uid);
}

// ---------------------------------------------------------------- key-value coding

QVariant ImageBrowserView::valueForKey(const QString& key) const
{
    if (key == QLatin1String("selectionIndexes")) return QVariant::fromValue(selection_);
    if (key == QLatin1String("zoomValue")) return zoomValue_;
    if (key == QLatin1String("content")) return content_;
    return KeyValueCoding::valueForKey(key);
}

bool ImageBrowserView::automaticallyNotifiesObserversForKey(const QString& key) const
{
    if (key == QLatin1String("selectionIndexes")) return false;
    return KeyValueCoding::automaticallyNotifiesObserversForKey(key);
}

void ImageBrowserView::applyValueForKey(const QVariant& value, const QString& key)
{
    if (key == QLatin1String("selectionIndexes"))
        setSelectionIndexes(value);
    else if (key == QLatin1String("zoomValue"))
        setZoomValue(value.toDouble());
    else if (key == QLatin1String("content"))
        setContent(value);
    else
        KeyValueCoding::applyValueForKey(value, key);
}

} // namespace Platform

#include "moc_ImageBrowserView.cpp"
