/*
 * Fills a view from its own nib by two routes that meet in loadNib(): initWithSuperview() prepares
 * the frame, loads and then attaches the view, while awakeFromNib() serves a view that another nib
 * has made. Instantiating the nib connects contentView_, after which the content is sized, added
 * and announced through the hooks. The flag nibHasBeenLoaded_ keeps awakeFromNib() from starting a
 * second load inside the first.
 */
#include "Classes/Foundation/NibLoadingView.h"

#include "Classes/Foundation/NibCache.h"
#include "Platform/Base/Log.h"

using namespace Platform;

FlippedNSView::FlippedNSView(const QRectF& frame, QWidget* parent)
    : View(frame, parent)
{
}

NibLoadingView::NibLoadingView(const QRectF& frame, QWidget* parent)
    : View(frame, parent)
{
}

NibLoadingView::~NibLoadingView()
{
    // A content view that was taken out and is not a top-level object of the
    // nib has no owner left but us.
    View* content = contentView_.data();
    // Clearing the list below releases a top-level content view, so deleting that one here as well
    // would free it twice.
    bool topLevel = false;
    for (const QObjectPointer& object : topLevelObjectsFromNib_)
        if (object.get() == content) topLevel = true;
    if (content && !content->parent() && !topLevel) delete content;
    topLevelObjectsFromNib_.clear();
    topLevelValuesFromNib_.clear();
}

NibLoadingView* NibLoadingView::initWithSuperview(View* superview, bool adjustViewSizeToSuperview)
{
    const QSizeF size = superview ? superview->frame().size() : QSizeF();
    setFrame(QRectF(QPointF(0, 0), size));
    adjustSizeToSuperview_ = adjustViewSizeToSuperview;
    setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    nibHasBeenLoaded_ = false;
    if (loadNib() && superview) superview->addSubview(this);
    return this;
}

bool NibLoadingView::loadNib()
{
    if (nibHasBeenLoaded_) return true;
    const QString name = nibName();
    const std::shared_ptr<Nib> nib = NibCache::nibNamed(name);
    if (!nib) {
        logf(QStringLiteral("Nib named '%@' failed loading from Class %@"),
             name.isNull() ? QVariant() : QVariant(name), metaObject()->className());
        return false;
    }
    // Set first: the nib sends awakeFromNib to its owner while it is made.
    nibHasBeenLoaded_ = true;
    nib->instantiateWithOwner(this, &topLevelObjectsFromNib_, &topLevelValuesFromNib_);
    // Without a connected outlet the view stays empty; the hooks still run.
    if (View* content = contentView_.data()) {
        // With a 200 by 400 view and 300 by 150 content, true makes the content 200 by 400, while
        // false makes the view 300 by 150 and keeps its origin.
        if (adjustSizeToSuperview_)
            content->setFrame(QRectF(0, 0, frame().width(), frame().height()));
        else
            setFrame(QRectF(frame().topLeft(), content->bounds().size()));
        addSubview(content);
    }
    contentViewDidAddToSuperView();
    nibDidLoad();
    return true;
}

void NibLoadingView::awakeFromNib()
{
    if (nibHasBeenLoaded_) return;
    adjustSizeToSuperview_ = true;
    if (loadNib() && contentView_) {
        contentView_->setFrame(bounds());
        addSubview(contentView_.data());
    } else {
        logf(QStringLiteral("No subview found for view %@"), static_cast<QObject*>(this));
    }
}

void NibLoadingView::removeFromSuperview()
{
    // The hook runs while the content is still in the view, so an override can still reach it
    // there.
    if (contentView_ && contentView_->superview()) {
        contentViewWillBeRemovedFromSuperView();
        contentView_->removeFromSuperview();
    }
    View::removeFromSuperview();
}

#include "moc_NibLoadingView.cpp"
