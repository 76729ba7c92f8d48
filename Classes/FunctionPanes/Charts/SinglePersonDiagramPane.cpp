/*
 * Shows a chart about one person, who is looked up in the pane description at each use and not
 * stored here. The constructor builds the view with no chart in it; the generator is set up and
 * the chart drawn once the container has finished adding the pane. Title, Handoff data and the
 * object observed for name changes come from that same lookup, so they agree on the person.
 */
#include "Classes/FunctionPanes/Charts/SinglePersonDiagramPane.h"

#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Object.h"
#include "Platform/UI/View.h"

SinglePersonDiagramPane::SinglePersonDiagramPane(FunctionPaneDescription* description, QObject* parent)
    : BaseDiagramFunctionPaneController(description, parent)
{
    // While a constructor runs, a virtual call reaches this class's own version, so an override in
    // a subclass would not be used here.
    createContentView();
}

SinglePersonDiagramPane::~SinglePersonDiagramPane()
{
    // The QPointer is null if the view went first. A delegate that has since been replaced is left
    // alone.
    if (DiagramView* view = diagramView_.data()) {
        if (view->delegate() == this) view->setDelegate(nullptr);
        view->setObjectsContainer(nullptr);
    }
}

void SinglePersonDiagramPane::createContentView()
{
    // A second call keeps the existing view and its connections.
    if (contentView()) return;
    auto* content = new Platform::View(QRectF(0, 0, 600, 400));
    content->setAutoresizesSubviews(true);
    auto* view = new DiagramView(QRectF(0, 0, 600, 400));
    view->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    content->addSubview(view);
    view->setDelegate(this);
    view->setObjectsContainer(objectsContainer());
    diagramView_ = view;
    setContentView(content);
}

Person* SinglePersonDiagramPane::selectedPerson() const
{
    FunctionPaneDescription* description = functionPaneDescription();
    return description ? Platform::objectFromVariant<Person>(description->localFunctionPaneAttributes().value(PersonObjectKey))
                       : nullptr;
}

BaseDiagramGenerator* SinglePersonDiagramPane::configuredDiagramGenerator()
{
    BaseDiagramGenerator* generator = BaseDiagramFunctionPaneController::configuredDiagramGenerator();
    if (!generator) return nullptr;
    // Set even when null, so a person from an earlier configuration does not stay on the
    // generator.
    generator->setPerson(selectedPerson());
    if (Person* person = generator->person())
        generator->setHeaderTitle(QStringLiteral("%1 %2").arg(generator->diagramName(), person->fullName()));
    return generator;
}

void SinglePersonDiagramPane::pathPaneContainerControllerDidFinishAddingPane()
{
    BaseDiagramFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane();
    rebuild();
    // The class name is that of the actual object, so a subclass with its own Q_OBJECT is counted
    // separately.
    VelmoraStats::sharedStats()->incrementCounterForStatsKey(QString::fromLatin1(metaObject()->className()));
}

QVariantMap SinglePersonDiagramPane::handoffUserInformation() const
{
    QVariantMap info;
    if (Person* person = selectedPerson()) info.insert(QStringLiteral("personID"), person->objectIDString());
    return info;
}

QVariant SinglePersonDiagramPane::objectToObserveForDisplayNameChange() const
{
    Person* person = selectedPerson();
    return person ? Platform::toVariant(person) : QVariant();
}

QStringList SinglePersonDiagramPane::keysForObjectToObserveForDisplayNameChange() const
{
    return {QStringLiteral("firstName"), QStringLiteral("lastName")};
}

QString SinglePersonDiagramPane::displayNameForChart(const QString& chartNameKey, FunctionPaneDescription* description)
{
    QString name = Platform::localizedString(chartNameKey, QStringLiteral("FunctionPaneNames"));
    // An empty full name adds nothing, not even the space.
    if (description)
        if (auto* person = Platform::objectFromVariant<Person>(description->localFunctionPaneAttributes().value(PersonObjectKey)))
            if (const QString full = person->fullName(); !full.isEmpty()) name += QLatin1Char(' ') + full;
    return name;
}
