#pragma once

#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Platform/UI/ArrayController.h"

#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

class AquaSelectionTableView;
class Place;
class FindCoordinatesWrapper;
class QLabel;

namespace Platform {
class Button;
class ManagedObjectContext;
class ProgressIndicator;
class TextField;
} // namespace Platform

// The coordinate lookup: searches the geocoder for a place name (with
// optional country, county and state), lists the matches in the order the
// geocoder ranks them and hands the chosen one to its opener. The opener sets
// the commit target and action and shows the widget; a double click or Return
// on a row (or the strip's button) commits, and the target then reads the
// selected values. The best match is selected when the results arrive.
// Without a selected row (nothing found) hasSelectedResult() is false, the
// coordinates answer 0 and the names are empty: openers must not take that
// 0 for a coordinate.
//
// Every search replaces the list; a new search cancels the running one, and
// so does the widget's end. The geocoder answers on the main thread through
// foundCoordinates.
class CoordinatesSelectionWidget : public BaseFloatingWidget {
    Q_OBJECT
public:
    // Setting: whether the match's names are taken over with its coordinate.
    // Absent: the check box starts off.
    static const QString shouldAlsoAssignPlaceNameComponentsKey;

    // Any name may be empty; the context (may be null) must outlive the widget.
    CoordinatesSelectionWidget(const QString& placeName, const QString& countryName, const QString& stateName,
                               const QString& countyName, Platform::ManagedObjectContext* context,
                               QObject* parent = nullptr);
    ~CoordinatesSelectionWidget() override;

    // The geocoder's callback: the results replace the list. placeName,
    // countryName and didMatchCountryName are not used.
    Q_INVOKABLE void foundCoordinates(const QVariantList& results, const QString& placeName,
                                      const QString& countryName, bool didMatchCountryName);
    // The search fields' action: empties the list and searches again; an
    // empty place name does not search.
    Q_INVOKABLE void searchFieldChanged(QObject* sender = nullptr);
    Q_INVOKABLE void shouldAlsoAssignPlaceNameComponentsCheckBoxChanged(QObject* sender = nullptr);

    // A name given (an empty one is ignored) becomes the search text and
    // searches again; the comma variants use only the text before the first ",".
    void setPlaceName(const QString& name);
    void setPlaceNameIgnoringCommaSeperator(const QString& name);
    void setCountryName(const QString& name);
    void setCountryNameIgnoringCommaSeperator(const QString& name);

    // The search texts (the given names until the content is built).
    QString searchedPlaceName() const;
    QString searchedCountyName() const;
    QString searchedStateName() const;
    QString searchedCountryName() const;

    // The first selected result.
    bool hasSelectedResult() const;
    double selectedLatitude() const;
    double selectedLongitude() const;
    QString selectedPlaceName() const;
    QString selectedCountyName() const;
    QString selectedStateName() const;
    QString selectedCountryName() const;
    bool shouldAlsoSetPlaceNameComponents() const;
    // Stores the selected result in place as one undo step: its coordinate
    // (updating the one it has; 0 is a real latitude and longitude) and, when
    // asked, the name parts the result has (an empty part keeps the place's).
    // Nothing without a selected result, for a deleted place, or for a
    // position outside ±90/±180 (logged); answers whether it stored.
    bool storeSelectedResultInPlace(Place* place) const;

    // The listed results: the geocoder's dictionaries with "populationString"
    // (absent for a population of 0) and "sourceIcon" added, and
    // "alternatenames" spaced after each comma.
    const QVariantList& places() const { return places_; }
    bool isSearching() const;
    FindCoordinatesWrapper* findCoordinatesWrapper() const { return findCoordinatesWrapper_.get(); }

    QString nibName() const override;
    void nibDidLoad() override;
    void widgetDidOpen() override;
    void addBottomButtons() override;

    // Outlets (null before the first show).
    Platform::TextField* searchField() const { return searchField_.data(); }
    Platform::TextField* countySearchField() const { return countySearchField_.data(); }
    Platform::TextField* stateSearchField() const { return stateSearchField_.data(); }
    Platform::TextField* countrySearchField() const { return countrySearchField_.data(); }
    AquaSelectionTableView* tableView() const { return tableView_.data(); }
    Platform::ProgressIndicator* indicator() const { return indicator_.data(); }
    QLabel* messageText() const { return messageText_.data(); }
    Platform::Button* shouldAlsoAssignPlaceNameComponentsCheckBox() const
    {
        return shouldAlsoAssignPlaceNameComponentsCheckBox_.data();
    }

    static void registerNib();

private:
    QVariantMap selectedResult() const;
    void showPlaces();
    void setSearching(bool searching);

    QString originalPlaceName_, originalCountryName_, originalStateName_, originalCountyName_;
    Platform::ManagedObjectContext* context_ = nullptr;
    std::unique_ptr<FindCoordinatesWrapper> findCoordinatesWrapper_;
    QVariantList places_;
    QPointer<Platform::ArrayController> placesArrayController_;
    QPointer<Platform::TextField> searchField_;
    QPointer<Platform::TextField> countySearchField_;
    QPointer<Platform::TextField> stateSearchField_;
    QPointer<Platform::TextField> countrySearchField_;
    QPointer<AquaSelectionTableView> tableView_;
    QPointer<Platform::ProgressIndicator> indicator_;
    QPointer<QLabel> messageText_;
    QPointer<Platform::Button> shouldAlsoAssignPlaceNameComponentsCheckBox_;
};
