/*
 * Hosts the tree view as a sub-view of the pane and covers it with an invitation to add a first
 * person while the store holds none. The overlay is built on first request, kept and handed out
 * again. This controller is the delegate of its layers: it lays them out by hand and turns off
 * their implicit animations. One overlay button creates the start person and asks the pane for its
 * edit widget, the other selects the research assistant in the main window's function list.
 */
#include "Classes/FunctionPanes/Edit/MyTreeEditPane_PersonContext.h"

#include "Classes/Application/MainWindow.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/FunctionPanes/Edit/MyTreeEditPane.h"
#include "OrvantaCore/Layers/ButtonLayers.h"
#include "OrvantaCore/Layers/ContentLayers.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/TreeView/PersonContextView.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/TextLayer.h"
#include "Platform/UI/Window.h"

#include <cfloat>
#include <cmath>

namespace TreeContext {

QString text(const QString& key) { return Platform::localizedString(key, MyTreeEditPane::StringsTable); }

// The picture is drawn at the size it fills at most, so it stays sharp.
constexpr double pictureWidth = 900;
// Twice as wide as high, like the frame the image layer starts with.
constexpr double pictureHeight = 450;

// The research assistant comes with the research tools; until then there is
// no button for it.
bool researchAssistantExists()
{
    // The lookup goes by name, so this code needs no link to the class.
    return Platform::ClassRegistry::shared().classNamed(QStringLiteral("ResearchAssistantPane")) != nullptr;
}

} // namespace TreeContext

MyTreeEditPane_PersonContext::MyTreeEditPane_PersonContext(QObject* parent)
    : BaseFunctionPaneContainerSubViewController(parent)
{
}

MyTreeEditPane_PersonContext::~MyTreeEditPane_PersonContext()
{
    // The tree view can still hold the overlay, so the layers may outlive this object. Their
    // delegates are cleared to keep them from calling into it afterwards.
    if (noPersonsPresentOverlayLayer_) noPersonsPresentOverlayLayer_->setDelegate(nullptr);
    // The cast to the common base lets one loop handle the different layer types. Layers never
    // created, such as the optional assistant button, are null and skipped.
    for (Platform::Layer* layer : {static_cast<Platform::Layer*>(headlineLayer_.get()), static_cast<Platform::Layer*>(imageLayer_.get()),
                                   static_cast<Platform::Layer*>(addStartPersonButtonLayer_.get()),
                                   static_cast<Platform::Layer*>(startResearchAssistantButtonLayer_.get())})
        if (layer) layer->setDelegate(nullptr);
    // The view may outlive this controller until its wrapper goes.
    if (personContextView_) {
        // Only this controller's own overlay is taken off; a different one stays in place.
        if (personContextView_->overlayLayer() == noPersonsPresentOverlayLayer_.get()) personContextView_->setOverlayLayer(nullptr);
    }
}

void MyTreeEditPane_PersonContext::registerNib()
{
    if (Platform::Nib::hasNib(QStringLiteral("MyTreeEditPane_PersonContext"))) return;
    Platform::Nib::registerNib(QStringLiteral("MyTreeEditPane_PersonContext"), [](Platform::NibContext& nib) {
        auto* content = nib.make<Platform::View>(QRectF(0, 0, 420, 300));
        content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        content->setAutoresizesSubviews(true);
        // The tree view starts at the content's full size and grows with it in both directions.
        auto* view = new PersonContextView(content->bounds(), content);
        view->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        nib.addTopLevelObject(content);
        // The outlets are connected by name, so these strings must match what the owner offers.
        nib.connectOutlet(nib.owner(), QStringLiteral("contentView"), content);
        nib.connectOutlet(nib.owner(), QStringLiteral("personContextView"), view);
    });
}

QString MyTreeEditPane_PersonContext::subViewDisplayNameForClass()
{
    return TreeContext::text(QStringLiteral("_MyTreeEditPane_PersonContextSubViewName"));
}

QVariant MyTreeEditPane_PersonContext::classDefaultValueForKey(const QString& key)
{
    // The smallest width equals the nib's 420, while the height may shrink from the nib's 300 to
    // 200.
    if (key == QLatin1String("minFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(420, 200));
    // In practice this sets no upper limit.
    if (key == QLatin1String("maxFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(FLT_MAX, FLT_MAX));
    return BaseFunctionPaneContainerSubViewController::classDefaultValueForKey(key);
}

void MyTreeEditPane_PersonContext::pathPaneContainerControllerDidFinishAddingPane()
{
    BaseFunctionPaneContainerSubViewController::pathPaneContainerControllerDidFinishAddingPane();
    // The tree gets the keyboard focus once the pane has been added. A view that is not in a
    // window is left alone.
    if (auto* window = personContextView_ ? qobject_cast<Platform::Window*>(personContextView_->window()) : nullptr)
        window->makeFirstResponder(personContextView_.data());
}

void MyTreeEditPane_PersonContext::subViewDidAddToContainerView()
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    // Covers the pane being opened on a tree that is already empty.
    if (personContextView_ && context && ContextAdditions::personCountInContext(*context) == 0)
        personContextView_->setOverlayLayer(noPersonsOverlayLayer());
}

void MyTreeEditPane_PersonContext::subViewWillBeRemoved()
{
    BaseFunctionPaneContainerSubViewController::subViewWillBeRemoved();
    if (noPersonsPresentOverlayLayer_) noPersonsPresentOverlayLayer_->setDelegate(nullptr);
    if (personContextView_) {
        // The delegate goes first, so that disposing of the content cannot call back into the
        // pane.
        personContextView_->setDelegate(nullptr);
        personContextView_->disposeAllContent();
    }
}

// ---------------------------------------------------------------- overlay

Platform::Ref<Platform::Layer> MyTreeEditPane_PersonContext::noPersonsOverlayLayer()
{
    if (noPersonsPresentOverlayLayer_) {
        // subViewWillBeRemoved clears this delegate, so a kept overlay gets it back here. Without
        // it layoutSublayersOfLayer would not run for the overlay.
        noPersonsPresentOverlayLayer_->setDelegate(this);
        return noPersonsPresentOverlayLayer_;
    }
    Platform::Ref<Platform::Layer> overlay = Platform::Layer::layer();
    // A nominal size only: the working frames come from layoutSublayersOfLayer once the overlay
    // has its real bounds.
    overlay->setBounds(QRectF(0, 0, 1000, 1000));
    overlay->setDelegate(this);

    QFont bold;
    bold.setBold(true);
    bold.setPixelSize(24);
    QFont plain;
    plain.setPixelSize(12);
    Platform::MutableAttributedString headline(TreeContext::text(QStringLiteral("_MyTreeEditPane_NoPersonsLayer_Headline")),
                                               {{Platform::AttributeName::Font, bold},
                                                {Platform::AttributeName::ForegroundColor, QColor(Qt::black)}});
    // The first return ends the headline and the second leaves a blank line, in the headline's
    // font and so of its height.
    headline.append(QStringLiteral("\r\r"), {{Platform::AttributeName::Font, bold},
                                             {Platform::AttributeName::ForegroundColor, QColor(Qt::black)}});
    headline.append(TreeContext::text(QStringLiteral("_MyTreeEditPane_NoPersonsLayer_Informative")),
                    {{Platform::AttributeName::Font, plain}, {Platform::AttributeName::ForegroundColor, QColor(Qt::black)}});
    headlineLayer_ = Platform::TextLayer::layer();
    headlineLayer_->setAttributedString(headline);
    headlineLayer_->setAlignmentMode(Platform::kCAAlignmentCenter);
    headlineLayer_->setWrapped(true);
    headlineLayer_->setShadowColor(Qt::white);
    headlineLayer_->setShadowOffset(QSizeF(0, -1));
    // With radius 0 the shadow is a sharp white copy of the text, shifted by one unit.
    headlineLayer_->setShadowRadius(0);
    headlineLayer_->setShadowOpacity(1);
    headlineLayer_->setOpacity(0.5);
    headlineLayer_->setDelegate(this);
    overlay->addSublayer(headlineLayer_.get());

    imageLayer_ = ImageLayer::layer();
    // Centred across the nominal width: 50 + 900 + 50 = 1000.
    imageLayer_->setFrame(QRectF(50, 450, 900, 450));
    imageLayer_->setAutoresizingMask(Platform::kCALayerWidthSizable | Platform::kCALayerHeightSizable |
                                     Platform::kCALayerMinYMargin | Platform::kCALayerMaxYMargin);
    imageLayer_->setImage(Platform::Images::imageNamed(QStringLiteral("NoPersonPresentImage"), QSizeF(TreeContext::pictureWidth, TreeContext::pictureHeight)));
    // Draws the picture anew at a new size instead of stretching the old drawing.
    imageLayer_->setNeedsDisplayOnBoundsChange(true);
    imageLayer_->setDelegate(this);
    overlay->addSublayer(imageLayer_.get());

    // The action is the name of a method of this class, called on this object. The overlay is
    // captured by reference, so the helper is usable only within this method.
    auto button = [this, &overlay](const char* titleKey, const char* action) {
        Platform::Ref<TextButtonLayer> layer = TextButtonLayer::layer();
        layer->setTitle(TreeContext::text(QLatin1String(titleKey)));
        layer->setStandardDarkBorderAndBackground();
        layer->setTitleShadowOpacity(0);
        layer->setTitleColor(QColor::fromRgbF(0, 0, 0, 0.8f));
        layer->setTarget(this);
        layer->setAction(QLatin1String(action));
        layer->setDelegate(this);
        overlay->addSublayer(layer.get());
        return layer;
    };
    addStartPersonButtonLayer_ = button("_MyTreeEditPane_NoPersonsLayer_AddFirstPersonButtonTitle", "addStartPerson");
    // The assistant is opened through the main window's function list, so other windows get no
    // button for it. The choice is made once, when the overlay is built.
    const bool inMainWindow = personContextView_ && qobject_cast<MainWindow*>(personContextView_->window());
    if (inMainWindow && TreeContext::researchAssistantExists())
        startResearchAssistantButtonLayer_ =
            button("_MyTreeEditPane_NoPersonsLayer_StartResearchAssistantButtonTitle", "openResearchAssistant");

    // Stored only when complete: layoutSublayersOfLayer compares against this member and so
    // ignores layout calls during the building.
    noPersonsPresentOverlayLayer_ = overlay;
    return overlay;
}

void MyTreeEditPane_PersonContext::layoutSublayersOfLayer(Platform::Layer* layer)
{
    // The sublayers share this delegate, so calls for them arrive here too and are turned away.
    if (!layer || layer != noPersonsPresentOverlayLayer_.get()) return;
    Platform::Transaction::begin();
    // The frames follow a resize at once instead of gliding to their new places.
    Platform::Transaction::setDisableActions(true);
    const QRectF area = layer->bounds().adjusted(overlayInset, overlayInset, -overlayInset, -overlayInset);
    const double x = area.x(), y = area.y(), w = area.width(), h = area.height();
    // Whole numbers keep text and edges sharp. For a height of 333, 0.4 gives 133.2, rounded to
    // 133, and 0.6 gives 199.8, rounded to 200.
    auto whole = [](double a, double b, double c, double d) {
        return QRectF(std::round(a), std::round(b), std::round(c), std::round(d));
    };
    // In an area 500 high that starts at 0, the headline takes 0 to 200 and the picture 200 to
    // 500.
    if (imageLayer_) imageLayer_->setFrame(whole(x, y + 0.4 * h, w, 0.6 * h));
    if (headlineLayer_) headlineLayer_->setFrame(whole(x, y, w, 0.4 * h));
    if (addStartPersonButtonLayer_) {
        if (startResearchAssistantButtonLayer_) {
            // The pair stands on either side of the middle, each overlayButtonGap away from it, so
            // the space between them is twice that gap.
            addStartPersonButtonLayer_->setFrame(
                whole(x + w / 2 - overlayButtonWidth - overlayButtonGap, y, overlayButtonWidth, overlayButtonHeight));
            startResearchAssistantButtonLayer_->setFrame(
                whole(x + w / 2 + overlayButtonGap, y, overlayButtonWidth, overlayButtonHeight));
        } else {
            // A single button is centred on the middle of the area.
            addStartPersonButtonLayer_->setFrame(whole(x + w / 2 - overlayButtonWidth / 2, y, overlayButtonWidth, overlayButtonHeight));
        }
    }
    Platform::Transaction::commit();
}

QVariant MyTreeEditPane_PersonContext::actionForLayer(Platform::Layer*, QString)
{
    // An explicit null action ends the layer's search for an animation, as in Core Animation; an
    // empty value would let the search go on.
    return Platform::Layer::nullAction();
}

void MyTreeEditPane_PersonContext::addStartPerson()
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return;
    BaseObjectRef person = ContextAdditions::createNewPerson(*context);
    ContextAdditions::setStartPerson(*context, person.get());
    // Sends out the pending changes now, so that observers know of the person before the selection
    // below needs it.
    context->processPendingChanges();
    auto* pane = qobject_cast<MyTreeEditPane*>(functionPane());
    // Without a pane the person still exists as start person; only the selection and the edit
    // widget are left out.
    if (!pane) return;
    // The tree roots on the new person (the list may not have chosen it by
    // itself), so that its widget finds it in the tree.
    if (SharedSubView_SectionedPersonList* list = pane->sectionedPersonList())
        list->setSelectedPerson(dynamic_cast<Person*>(person.get()));
    // The longer of the pane's two delays, as the tree has to appear for the first time before the
    // widget can stand at the person's box.
    pane->openEditWindowForPerson(dynamic_cast<Person*>(person.get()), MyTreeEditPane::firstPersonEditDelay);
}

void MyTreeEditPane_PersonContext::openResearchAssistant()
{
    // Each step passes a null on to the next, so a missing window, list, category or item ends in
    // no action.
    auto* window = personContextView_ ? qobject_cast<MainWindow*>(personContextView_->window()) : nullptr;
    MainWindowFunctionsList* list = window ? window->functionsList() : nullptr;
    MainWindowFunctionsListCategory* category = list ? list->categoryForIdentifier(QStringLiteral("editCategory")) : nullptr;
    MainWindowFunctionsListItem* item = category ? category->itemForFunctionIdentifier(QStringLiteral("ResearchAssistant")) : nullptr;
    // A found item implies that list and category are set, so neither is tested again.
    if (item) list->setSelectedItem(item, category);
}

#include "moc_MyTreeEditPane_PersonContext.cpp"
