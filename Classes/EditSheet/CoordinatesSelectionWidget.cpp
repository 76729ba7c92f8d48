/*
 * Looks up positions for a place name and stores the one the user picks in a Place. A finished
 * edit of any of the four search fields, or a name set from outside, runs searchFieldChanged,
 * which empties the list, cancels the running search and starts a new one. The answer arrives in
 * foundCoordinates, becomes table rows and goes to the array controller, from which the selected
 * result is read. storeSelectedResultInPlace then writes the position, and on request the names,
 * as one undo step. Until the nib is loaded, the names given to the constructor stand in for the
 * fields.
 */
#include "Classes/EditSheet/CoordinatesSelectionWidget.h"

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "OrvantaCore/Model/Place.h"
#include "OrvantaCore/Services/FindCoordinatesWrapper.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/ProgressIndicator.h"
#include "Platform/UI/TableModels.h"
#include "Platform/UI/TextField.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>

#include <cmath>

namespace CoordinatesSelectionWidgetDetail {

const QString nibBaseName = QStringLiteral("CoordinatesSelectionWidget");

QString text(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key));
}

// "Springfield, Illinois" gives "Springfield"; a name without a comma comes back whole. A name
// that begins with a comma gives an empty text, which the setters ignore.
QString beforeFirstComma(const QString& name)
{
    const qsizetype comma = name.indexOf(QLatin1Char(','));
    return comma < 0 ? name : name.left(comma);
}

// The fallback counts only while the field does not exist. Once it does, its text is used even
// when empty, so a country the user cleared is not searched for again.
QString fieldText(const QPointer<Platform::TextField>& field, const QString& fallback)
{
    return field ? field->stringValue() : fallback;
}

// A result as the table shows it.
QVariantMap listedResult(const QVariant& result)
{
    // Works on a copy of the answer. The row keeps the answer's position and names, which the
    // accessors for the selected result read later, beside the entries added only for display.
    QVariantMap place = result.toMap();
    // A missing population reads as 0 and leaves the cell empty rather than showing a 0; 1234567
    // is shown as 1,234,567 in a US English locale.
    const qint64 population = place.value(FindCoordinatesKeys::population).toLongLong();
    if (population > 0) place.insert(QStringLiteral("populationString"), QLocale().toString(population));
    else place.remove(QStringLiteral("populationString"));
    place.insert(QStringLiteral("sourceIcon"),
                 Platform::Images::imageNamed(place.value(FindCoordinatesKeys::isFromLocalDatabase).toBool()
                                          ? QStringLiteral("CoordinatesWidgetFromDatabase")
                                          : QStringLiteral("CoordinatesWidgetFromOrvanta")));
    QString alternates = place.value(FindCoordinatesKeys::alternatenames).toString();
    if (!alternates.isEmpty()) {
        alternates.replace(QLatin1Char(','), QStringLiteral(", "));
        place.insert(FindCoordinatesKeys::alternatenames, alternates);
    }
    return place;
}

} // namespace CoordinatesSelectionWidgetDetail

const QString CoordinatesSelectionWidget::shouldAlsoAssignPlaceNameComponentsKey =
    QStringLiteral("CoordinatesSelectionWidget_ShouldAlsoAssignPlaceNameComponents");

// The wrapper is made here and not with the fields, because a search can start before the nib is
// loaded; later methods use it without a null check.
CoordinatesSelectionWidget::CoordinatesSelectionWidget(const QString& placeName, const QString& countryName,
                                                       const QString& stateName, const QString& countyName,
                                                       Platform::ManagedObjectContext* context, QObject* parent)
    : BaseFloatingWidget(parent),
      originalPlaceName_(placeName),
      originalCountryName_(countryName),
      originalStateName_(stateName),
      originalCountyName_(countyName),
      context_(context),
      findCoordinatesWrapper_(std::make_unique<FindCoordinatesWrapper>(context))
{
    registerNib();
}

CoordinatesSelectionWidget::~CoordinatesSelectionWidget()
{
    // A search was given this object as its receiver, so it has to be stopped before the object is
    // gone.
    findCoordinatesWrapper_->cancelFindCoordinates();
}

QString CoordinatesSelectionWidget::nibName() const
{
    return QStringLiteral("CoordinatesSelectionWidget.nib");
}

void CoordinatesSelectionWidget::nibDidLoad()
{
    BaseFloatingWidget::nibDidLoad();
    setSearching(false);
    if (tableView_) {
        tableView_->setTarget(this);
        tableView_->setDoubleAction(QStringLiteral("commit:"));
        tableView_->resizeColumnsToContents();
    }
    // All four fields are filled before the search starts. They exist by now, so a search started
    // earlier would read their empty texts instead of the names from the constructor.
    if (countrySearchField_) countrySearchField_->setStringValue(originalCountryName_);
    if (stateSearchField_) stateSearchField_->setStringValue(originalStateName_);
    if (countySearchField_) countySearchField_->setStringValue(originalCountyName_);
    if (searchField_) searchField_->setStringValue(originalPlaceName_);
    searchFieldChanged(nullptr);
    const QVariant stored =
        Platform::UserDefaults::standardUserDefaults()->objectForKey(shouldAlsoAssignPlaceNameComponentsKey);
    if (stored.isValid() && !stored.isNull() && shouldAlsoAssignPlaceNameComponentsCheckBox_)
        shouldAlsoAssignPlaceNameComponentsCheckBox_->setState(stored.toBool() ? 1 : 0);
}

void CoordinatesSelectionWidget::widgetDidOpen()
{
    BaseFloatingWidget::widgetDidOpen();
    if (searchField_) searchField_->setFocus(Qt::OtherFocusReason);
}

void CoordinatesSelectionWidget::addBottomButtons()
{
    addBottomButton(makeBottomButton(
        CoordinatesSelectionWidgetDetail::text("_CoordinatesSelectionWidget_UseCoordinatesButton"), this,
        QStringLiteral("commit:")));
}

void CoordinatesSelectionWidget::setSearching(bool searching)
{
    if (!indicator_) return;
    indicator_->setHidden(!searching);
    if (searching) indicator_->startAnimation();
    else indicator_->stopAnimation();
}

bool CoordinatesSelectionWidget::isSearching() const
{
    return findCoordinatesWrapper_->isSearching();
}

void CoordinatesSelectionWidget::searchFieldChanged(QObject* sender)
{
    (void)sender;
    // The old rows go at once, so that a result for the previous name can't be chosen while the
    // new search runs.
    places_.clear();
    showPlaces();
    if (messageText_) messageText_->clear();
    // foundCoordinates does not compare names, so this cancel is what keeps the answer to an
    // earlier name out of the list.
    findCoordinatesWrapper_->cancelFindCoordinates();
    const QString place = searchedPlaceName().trimmed();
    if (place.isEmpty()) {
        setSearching(false);
        return;
    }
    // Set before the call below: should the answer come during the call, foundCoordinates switches
    // the indicator off last and it does not keep turning.
    setSearching(true);
    // The order here is place, country, county, state, unlike that of the fields. All four are
    // QStrings, so the compiler accepts a swap.
    findCoordinatesWrapper_->findCoordinates(place, searchedCountryName().trimmed(), searchedCountyName().trimmed(),
                                             searchedStateName().trimmed(), this, 0);
}

void CoordinatesSelectionWidget::foundCoordinates(const QVariantList& results, const QString& placeName,
                                                  const QString& countryName, bool didMatchCountryName)
{
    (void)placeName;
    (void)countryName;
    (void)didMatchCountryName;
    places_.clear();
    for (const QVariant& result : results) places_.append(CoordinatesSelectionWidgetDetail::listedResult(result));
    showPlaces();
    setSearching(false);
    if (messageText_)
        messageText_->setText(places_.isEmpty()
                                  ? CoordinatesSelectionWidgetDetail::text("_CoordinatesSelectionWidget_NothingFound")
                                  : QString());
}

void CoordinatesSelectionWidget::showPlaces()
{
    if (!placesArrayController_) return;
    // The geocoder's ranking is the order; the controller keeps the best
    // match selected until the user chooses another.
    placesArrayController_->setContent(places_);
    // The names fit; the other names take what is left.
    if (tableView_ && !places_.isEmpty()) {
        // Stops before the last column: with the seven columns built in registerNib, 0 to 5 are
        // fitted and 6, the alternate names, is stretched by the header.
        for (int column = 0; column + 1 < tableView_->model()->columnCount(); ++column)
            tableView_->resizeColumnToContents(column);
    }
}

void CoordinatesSelectionWidget::shouldAlsoAssignPlaceNameComponentsCheckBoxChanged(QObject* sender)
{
    (void)sender;
    Platform::UserDefaults::standardUserDefaults()->setBool(shouldAlsoSetPlaceNameComponents(),
                                                           shouldAlsoAssignPlaceNameComponentsKey);
}

void CoordinatesSelectionWidget::setPlaceName(const QString& name)
{
    // An empty name is no request to clear the field: the earlier name and the running search
    // stay.
    if (name.isEmpty()) return;
    // Kept here as well as in the field, so the name also counts when it is set before the nib is
    // loaded.
    originalPlaceName_ = name;
    if (searchField_) searchField_->setStringValue(name);
    searchFieldChanged(nullptr);
}

void CoordinatesSelectionWidget::setPlaceNameIgnoringCommaSeperator(const QString& name)
{
    setPlaceName(CoordinatesSelectionWidgetDetail::beforeFirstComma(name));
}

void CoordinatesSelectionWidget::setCountryName(const QString& name)
{
    if (name.isEmpty()) return;
    originalCountryName_ = name;
    if (countrySearchField_) countrySearchField_->setStringValue(name);
    searchFieldChanged(nullptr);
}

void CoordinatesSelectionWidget::setCountryNameIgnoringCommaSeperator(const QString& name)
{
    setCountryName(CoordinatesSelectionWidgetDetail::beforeFirstComma(name));
}

QString CoordinatesSelectionWidget::searchedPlaceName() const
{
    return CoordinatesSelectionWidgetDetail::fieldText(searchField_, originalPlaceName_);
}

QString CoordinatesSelectionWidget::searchedCountyName() const
{
    return CoordinatesSelectionWidgetDetail::fieldText(countySearchField_, originalCountyName_);
}

QString CoordinatesSelectionWidget::searchedStateName() const
{
    return CoordinatesSelectionWidgetDetail::fieldText(stateSearchField_, originalStateName_);
}

QString CoordinatesSelectionWidget::searchedCountryName() const
{
    return CoordinatesSelectionWidgetDetail::fieldText(countrySearchField_, originalCountryName_);
}

// Answers an empty map when no row is selected or the controller does not exist yet. A real row is
// never empty, as listedResult always adds a source icon, so hasSelectedResult can go by that.
QVariantMap CoordinatesSelectionWidget::selectedResult() const
{
    if (!placesArrayController_) return {};
    const QVariantList selected = placesArrayController_->selectedObjects();
    return selected.isEmpty() ? QVariantMap() : selected.first().toMap();
}

bool CoordinatesSelectionWidget::hasSelectedResult() const
{
    return !selectedResult().isEmpty();
}

bool CoordinatesSelectionWidget::storeSelectedResultInPlace(Place* place) const
{
    if (!hasSelectedResult() || !place || place->isDeleted() || !place->managedObjectContext()) return false;
    // Both numbers are checked before anything is written. The limits themselves pass, so 90 and
    // 180 are stored and a latitude of 90.1 is refused. NaN needs the isfinite test, because a
    // comparison such as NaN > 90 is false and would let it through.
    const double latitude = selectedLatitude();
    const double longitude = selectedLongitude();
    // A damaged answer must not leave half a coordinate behind.
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90.0
        || std::abs(longitude) > 180.0) {
        Platform::logf(QStringLiteral("Coordinate lookup answered an invalid position (%f, %f); nothing stored"),
                       latitude, longitude);
        return false;
    }
    // Lives until the method returns, so the position and the names form one undo step. It is
    // opened after the checks so that a refused result opens no group.
    Platform::UndoGrouping group(place->managedObjectContext());
    // createCoordinate answers the place's coordinate when it has one.
    Platform::Ref<Coordinate> coordinate = place->createCoordinate();
    if (!coordinate) return false;
    coordinate->setLatitude(latitude);
    coordinate->setLongitude(longitude);
    if (shouldAlsoSetPlaceNameComponents()) {
        const auto takeOver = [place](const QString& value, const QString& key) {
            // A blank in the answer leaves the place's own entry as it is, so a result without a
            // county does not erase one.
            if (!value.trimmed().isEmpty()) place->setValueForKey(value, key);
        };
        takeOver(selectedPlaceName(), QStringLiteral("place"));
        takeOver(selectedStateName(), QStringLiteral("state"));
        takeOver(selectedCountyName(), QStringLiteral("county"));
        takeOver(selectedCountryName(), QStringLiteral("country"));
    }
    return true;
}

// Without a selection this gives 0, which is also a real latitude, so ask hasSelectedResult first,
// as storeSelectedResultInPlace does. The same goes for the longitude.
double CoordinatesSelectionWidget::selectedLatitude() const
{
    return selectedResult().value(FindCoordinatesKeys::latitude).toDouble();
}

double CoordinatesSelectionWidget::selectedLongitude() const
{
    return selectedResult().value(FindCoordinatesKeys::longitude).toDouble();
}

QString CoordinatesSelectionWidget::selectedPlaceName() const
{
    return selectedResult().value(FindCoordinatesKeys::place).toString();
}

QString CoordinatesSelectionWidget::selectedCountyName() const
{
    return selectedResult().value(FindCoordinatesKeys::county).toString();
}

QString CoordinatesSelectionWidget::selectedStateName() const
{
    return selectedResult().value(FindCoordinatesKeys::state).toString();
}

QString CoordinatesSelectionWidget::selectedCountryName() const
{
    return selectedResult().value(FindCoordinatesKeys::country).toString();
}

bool CoordinatesSelectionWidget::shouldAlsoSetPlaceNameComponents() const
{
    // Goes by the check box and not by the saved choice, so the answer is false until the nib is
    // loaded.
    return shouldAlsoAssignPlaceNameComponentsCheckBox_ && shouldAlsoAssignPlaceNameComponentsCheckBox_->state() == 1;
}

void CoordinatesSelectionWidget::registerNib()
{
    // Each widget's constructor comes here; the builder is registered once and finds its widget
    // through nib.owner().
    if (Platform::Nib::hasNib(CoordinatesSelectionWidgetDetail::nibBaseName)) return;
    Platform::Nib::registerNib(CoordinatesSelectionWidgetDetail::nibBaseName, [](Platform::NibContext& nib) {
        auto* owner = qobject_cast<CoordinatesSelectionWidget*>(nib.owner());
        if (!owner) {
            nib.fail(QStringLiteral("the owner is no CoordinatesSelectionWidget"));
            return;
        }
        using CoordinatesSelectionWidgetDetail::text;
        Platform::View* content = nib.make<Platform::View>(QRectF(0, 0, 560, 300));
        nib.addTopLevelObject(content);
        auto* grid = new QGridLayout(content);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setVerticalSpacing(6);

        // The four fields share one action, since a change in any of them means a new search with
        // all four names.
        const auto searchField = [&](const char* placeholderKey) {
            auto* field = new Platform::TextField(content);
            field->setPlaceholderText(text(placeholderKey));
            field->setFont(Platform::Fonts::systemFontOfSize(12));
            field->setSendsActionOnEndEditing(true);
            field->setTarget(owner);
            field->setAction(QStringLiteral("searchFieldChanged:"));
            return field;
        };
        owner->searchField_ = searchField("_CoordinatesSelectionWidget_PlacePlaceholder");
        owner->countySearchField_ = searchField("_CoordinatesSelectionWidget_CountyPlaceholder");
        owner->stateSearchField_ = searchField("_CoordinatesSelectionWidget_StatePlaceholder");
        owner->countrySearchField_ = searchField("_CoordinatesSelectionWidget_CountryPlaceholder");
        grid->addWidget(owner->searchField_, 0, 0);
        grid->addWidget(owner->countySearchField_, 0, 1);
        grid->addWidget(owner->stateSearchField_, 0, 2);
        grid->addWidget(owner->countrySearchField_, 0, 3);

        auto* controller = new Platform::ArrayController({}, content);
        nib.add(controller);
        owner->placesArrayController_ = controller;
        QList<Platform::TableColumn> columns;
        // This key and those below name entries of the rows made by listedResult. The population
        // column uses "populationString", the formatted text, not the raw number.
        Platform::TableColumn source(QStringLiteral("sourceIcon"), text("_CoordinatesSelectionWidget_SourceColumn"),
                                     QStringLiteral("sourceIcon"));
        source.dataCellKind = Platform::TableCellKind::Image;
        source.headerImageName = QStringLiteral("CoordinatesWidgetSourceHeaderIcon");
        source.width = 24;
        columns << source;
        // The alternate names have to stay last: showPlaces fits the columns before the last one,
        // and the header stretches the last to the remaining width.
        for (const auto& [key, titleKey] :
             {std::pair{"place", "_CoordinatesSelectionWidget_PlaceColumn"},
              std::pair{"county", "_CoordinatesSelectionWidget_CountyColumn"},
              std::pair{"state", "_CoordinatesSelectionWidget_StateColumn"},
              std::pair{"country", "_CoordinatesSelectionWidget_CountryColumn"},
              std::pair{"populationString", "_CoordinatesSelectionWidget_PopulationColumn"},
              std::pair{"alternatenames", "_CoordinatesSelectionWidget_AlternateNamesColumn"}}) {
            columns << Platform::TableColumn(QString::fromLatin1(key), text(titleKey), QString::fromLatin1(key));
        }
        auto* table = new AquaSelectionTableView(content);
        nib.add(table);
        table->setTableModel(new Platform::ArrayControllerTableModel(controller, columns, table));
        table->horizontalHeader()->setStretchLastSection(true);
        table->verticalHeader()->hide();
        // A double click is to commit the row, so it must not open an editor in the cell.
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        // At most one row can be selected, which is why selectedResult may take the first.
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        owner->tableView_ = table;
        grid->addWidget(table, 1, 0, 1, 4);

        auto* indicator = new Platform::ProgressIndicator(QRectF(0, 0, 16, 16), content);
        indicator->setIndeterminate(true);
        owner->indicator_ = indicator;
        auto* message = new QLabel(content);
        message->setFont(Platform::Fonts::systemFontOfSize(11));
        owner->messageText_ = message;
        auto* checkBox = new Platform::Button(QRectF(0, 0, 260, 18), content);
        checkBox->setButtonType(Platform::ButtonType::Switch);
        checkBox->setTitle(text("_CoordinatesSelectionWidget_AlsoAssignNamesCheckBox"));
        checkBox->setTarget(owner);
        checkBox->setAction(QStringLiteral("shouldAlsoAssignPlaceNameComponentsCheckBoxChanged:"));
        // Views size by frame, not by hint: the layout must leave them their room.
        checkBox->setMinimumSize(260, 18);
        indicator->setMinimumSize(16, 16);
        message->setMinimumHeight(18);
        owner->shouldAlsoAssignPlaceNameComponentsCheckBox_ = checkBox;
        auto* bottom = new QHBoxLayout();
        bottom->addWidget(indicator);
        // The stretch of 1 gives the message the free width and keeps the check box at the right
        // edge.
        bottom->addWidget(message, 1);
        bottom->addWidget(checkBox);
        grid->addLayout(bottom, 2, 0, 1, 4);
        grid->setRowStretch(1, 1);
        owner->setContentView(content);
    });
}

#include "moc_CoordinatesSelectionWidget.cpp"
