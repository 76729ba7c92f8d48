#pragma once

#include "Classes/Foundation/AutoCompletition.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/LightBorderedControls.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>

class QWidget;

namespace Platform {
class Button;
class ManagedObjectContext;
class TextField;
} // namespace Platform

// The popover in which the user edits an event's place: the place name (with
// completion from the tree's place names), county, state and country, and
// the coordinates shown read-only. It works on a components dictionary
// ("place", "county", "state", "country": strings, absent when empty;
// "latitude", "longitude": decimal degrees) and reports every change to its
// delegate, which writes the dictionary into the model.
//
// Further entries the dictionary is opened with ("locationString",
// "assignedPlace") survive only until a name component changes: a change
// rebuilds the dictionary from the four names and the stored coordinates.
//
// Auto-fill: while county, state and country have never held text and the
// user has not edited one of them, a place name entered in the place field
// that exactly one place of the tree has (compared exactly, case and
// diacritics included) fills in that place's county, state and country and
// shows its coordinates (the stored numbers are not changed by this).
//
// The name fields report when their editing ends (Return, Tab, focus lost);
// closing the widget stores the text still being typed.
//
// Delegate (a QObject, not owned), Q_INVOKABLE methods taking the widget:
//   editPlaceWidgetDidChangeValue:      the components changed
//   editPlaceWidgetWantsToOpenEditMode: the user wants the assigned place in its pane
class EditPlaceWidget : public BaseFloatingWidget {
    Q_OBJECT
public:
    // A copy of components (empty when none) is edited; the context (may be
    // null: no completion or matching) must outlive the widget.
    EditPlaceWidget(const QVariantMap& components, Platform::ManagedObjectContext* context,
                    QObject* parent = nullptr);
    ~EditPlaceWidget() override;

    const QVariantMap& placeComponentsDictionary() const { return placeComponentsDictionary_; }
    Platform::ManagedObjectContext* managedObjectContext() const { return context_; }

    QObject* editPlaceWidgetDelegate() const { return editPlaceWidgetDelegate_.data(); }
    void setEditPlaceWidgetDelegate(QObject* delegate) { editPlaceWidgetDelegate_ = delegate; }

    // Whether a single place with the typed name may still fill the other fields.
    bool autofillTextFieldsOtherThanPlace() const { return autofillTextFieldsOtherThanPlace_; }

    // The view after the place cell in the sheet's key-view chain: tabbing
    // out of the country field (the widget's last field) closes the widget
    // and focuses it. Null removes the redirection.
    void setNextKeyViewAfterLastPlaceKeyView(QWidget* view);
    QWidget* nextKeyViewAfterLastPlaceKeyView() const { return nextKeyViewAfterLastPlaceKeyView_.data(); }
    Q_INVOKABLE void closeAndSelectNextKeyView(QObject* sender = nullptr);

    // The change handling; sender is the field that changed, the widget
    // itself or null (only the place field as sender may auto-fill).
    Q_INVOKABLE void textFieldDidChange(QObject* sender = nullptr);
    // Button actions.
    Q_INVOKABLE void selectPlace(QObject* sender = nullptr);
    Q_INVOKABLE void lookupCoordinate(QObject* sender = nullptr);
    Q_INVOKABLE void editPlace(QObject* sender = nullptr);
    // The place picker's commit (answers selectedPlaces()): takes the last
    // picked place's names, replacing every field, and closes 0.01 s later.
    Q_INVOKABLE void didSelectPlace(QObject* picker);
    // The coordinate lookup's commit. With a selected result its coordinates
    // are stored (and its names taken when the lookup says so, or when only
    // the place name was typed) and the delegate is told; without one
    // nothing is stored or reported.
    Q_INVOKABLE void lookupCoordinateWidgetDidCommit(QObject* lookup);

    QString nibName() const override;
    void nibDidLoad() override;
    void widgetDidOpen() override;
    void widgetWillClose() override;

    // Outlets (null before the first show).
    AutoCompletitionComboBox* placeAutoCompletitionComboBox() const { return placeField_.data(); }
    Platform::TextField* countyTextField() const { return countyTextField_.data(); }
    Platform::TextField* stateTextField() const { return stateTextField_.data(); }
    Platform::TextField* countryTextField() const { return countryTextField_.data(); }
    Platform::TextField* latitudeTextField() const { return latitudeTextField_.data(); }
    Platform::TextField* longitudeTextField() const { return longitudeTextField_.data(); }
    Platform::Button* lookupCoordinateButton() const { return lookupCoordinateButton_.data(); }
    Platform::Button* editPlaceButton() const { return editPlaceButton_.data(); }
    Platform::Button* selectPlaceButton() const { return selectPlaceButton_.data(); }
    KeyViewRedirectView* redirectView() const { return redirectView_.data(); }

    static void registerNib();

private:
    QString placeText() const;
    void showCoordinates(const QVariant& latitude, const QVariant& longitude);
    void linkRedirectView();
    void tellDelegate(const char* action);

    QVariantMap placeComponentsDictionary_;
    Platform::ManagedObjectContext* context_ = nullptr;
    QPointer<QObject> editPlaceWidgetDelegate_;
    QPointer<QWidget> nextKeyViewAfterLastPlaceKeyView_;
    QPointer<KeyViewRedirectView> redirectView_;
    bool autofillTextFieldsOtherThanPlace_ = true;
    QPointer<AutoCompletitionComboBox> placeField_;
    QPointer<Platform::TextField> countyTextField_;
    QPointer<Platform::TextField> stateTextField_;
    QPointer<Platform::TextField> countryTextField_;
    QPointer<Platform::TextField> latitudeTextField_;
    QPointer<Platform::TextField> longitudeTextField_;
    QPointer<Platform::Button> lookupCoordinateButton_;
    QPointer<Platform::Button> editPlaceButton_;
    QPointer<Platform::Button> selectPlaceButton_;
};
