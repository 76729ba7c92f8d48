/*
 * Loads an options nib on the first request for its view and keeps the nib's object controller
 * pointed at the options controller. optionsView calls loadNib, which fills the outlets, stores
 * the top-level objects and lets nibDidLoad bind them. Destruction goes the other way: the content
 * is cleared first, then the objects are let go.
 */
#include "Classes/FunctionPanes/OptionsPresenter.h"

#include "Classes/Foundation/NibCache.h"

OptionsPresenter::OptionsPresenter(BaseOptionsController* optionsController, const QString& nibName, QObject* parent)
    : BaseOptionsPresenter(optionsController, parent), nibName_(nibName)
{
}

OptionsPresenter::~OptionsPresenter()
{
    // Inside a destructor this virtual call reaches this class's version, not a subclass's
    // override.
    disableUIBindings();
    // Each top-level object goes once; those another view took over stay with it.
    topLevelObjects_.clear();
}

bool OptionsPresenter::loadNib()
{
    // A missing options nib is an ordinary case (the pane has no options): no log.
    std::shared_ptr<Platform::Nib> nib = NibCache::nibNamed(nibName_);
    if (!nib) return false;
    QList<Platform::QObjectPointer> objects;
    if (!nib->instantiateWithOwner(this, &objects)) return false;
    topLevelObjects_.append(objects);
    // Set before nibDidLoad, so an override that asks for optionsView while the outlet is unset
    // does not load the nib again.
    nibLoaded_ = true;
    nibDidLoad();
    return true;
}

void OptionsPresenter::enableUIBindings()
{
    if (Platform::ObjectController* controller = UIBindingsController_.data())
        controller->setContent(QVariant::fromValue(static_cast<QObject*>(optionsController())));
}

void OptionsPresenter::disableUIBindings()
{
    if (Platform::ObjectController* controller = UIBindingsController_.data()) controller->setContent(QVariant());
}

Platform::View* OptionsPresenter::optionsView()
{
    // A failed load leaves nibLoaded_ false, so the next call tries again.
    if (!optionsView_ && !nibLoaded_) loadNib();
    return optionsView_.data();
}

void OptionsPresenter::addViewToOptionsView(Platform::View* view)
{
    Platform::View* options = optionsView();
    if (!view || !options) return;
    const QRectF frame = options->frame();
    const qreal height = view->frame().height();
    view->setFrame(QRectF(0, 0, frame.width(), height));
    options->setFrame(QRectF(frame.topLeft(), QSizeF(frame.width(), frame.height() + height)));
    options->addSubview(view);
}

void OptionsPresenter::nibDidLoad()
{
    enableUIBindings();
}

#include "moc_OptionsPresenter.cpp"
