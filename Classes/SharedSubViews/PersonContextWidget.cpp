/*
 * Shows the family tree around one person in a popover and passes clicks on local persons to a
 * delegate. The constructor registers the nib; loading it makes the tree view and stores it in the
 * widget, nibDidLoad then connects the view and sets its levels, and widgetDidOpen has it lay out
 * the tree. The view is held by a guarded pointer that is null until the nib has loaded, so code
 * using it checks it first.
 */
#include "Classes/SharedSubViews/PersonContextWidget.h"

#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Services/FamilySearchCoordinator.h"
#include "Platform/UI/Nib.h"

using namespace Platform;

namespace PersonContextWidgetDetail {

const QString nibBaseName = QStringLiteral("PersonContextWidget");

} // namespace PersonContextWidgetDetail

PersonContextWidget::PersonContextWidget(Person* person, FamilySearchCoordinator* coordinator, QObject* parent)
    : BaseFloatingWidget(parent), person_(person), familySearchCoordinator_(coordinator)
{
    // The tree has its own background: it meets the popover's edge.
    setContentViewSpacing(0);
    registerNib();
}

PersonContextWidget::PersonContextWidget(Person* person, QObject* parent)
    : PersonContextWidget(person, nullptr, parent)
{
}

PersonContextWidget::~PersonContextWidget()
{
    // The popover (and the view in it) goes after this object's own part.
    if (personContextView_) personContextView_->setDelegate(nullptr);
}

Person* PersonContextWidget::person() const
{
    // Null when the reference no longer yields an object or the object is no Person.
    return dynamic_cast<Person*>(person_.get());
}

void PersonContextWidget::setGenerationsInPersonContextView(int generations)
{
    generationsInPersonContextView_ = generations;
    applyGenerations();
}

void PersonContextWidget::applyGenerations()
{
    // Without a view nothing is lost: the number stays in generationsInPersonContextView_, and
    // nibDidLoad calls this again once the view exists.
    if (!personContextView_) return;
    personContextView_->setMaxParentLevel(generationsInPersonContextView_);
    personContextView_->setMaxChildLevel(generationsInPersonContextView_);
    personContextView_->setLevelDividerForFamilySearchPersons(1);
}

QString PersonContextWidget::nibName() const
{
    return QStringLiteral("PersonContextWidget.nib");
}

void PersonContextWidget::nibDidLoad()
{
    BaseFloatingWidget::nibDidLoad();
    if (!personContextView_) return;
    personContextView_->setDelegate(this);
    applyGenerations();
}

void PersonContextWidget::widgetDidOpen()
{
    BaseFloatingWidget::widgetDidOpen();
    if (personContextView_) personContextView_->generateForRootPerson(person());
}

void PersonContextWidget::didClickOnPerson(PersonContextViewPerson* element)
{
    // The cast sorts out elements that stand for no local person, such as placeholders.
    auto* local = dynamic_cast<PersonContextViewLocalPerson*>(element);
    if (!local || !local->person()) return;
    // The delegate is held as a QObject, so this casts across to the interface. A deleted delegate
    // reads as null here, and the click is dropped.
    if (auto* delegate = dynamic_cast<PersonContextWidgetDelegate*>(personContextWidgetDelegate_.data()))
        delegate->personContextWidgetDidSelectPerson(this, local->person());
}

void PersonContextWidget::registerNib()
{
    if (Nib::hasNib(PersonContextWidgetDetail::nibBaseName)) return;
    // Runs at each load, not at registration. It captures nothing and takes the widget from the
    // nib's owner, so one registration serves every PersonContextWidget.
    Nib::registerNib(PersonContextWidgetDetail::nibBaseName, [](NibContext& nib) {
        auto* owner = qobject_cast<PersonContextWidget*>(nib.owner());
        if (!owner) {
            nib.fail(QStringLiteral("the owner is no PersonContextWidget"));
            return;
        }
        auto* view = nib.make<PersonContextView>(QRectF(0, 0, 640, 440));
        view->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
        // Three generations each way fit a popover only when drawn smaller.
        view->setZoomScale(0.6);
        nib.addTopLevelObject(view);
        owner->personContextView_ = view;
        owner->setContentView(view);
    });
}

#include "moc_PersonContextWidget.cpp"
