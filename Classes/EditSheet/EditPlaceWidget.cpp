/*
 * Lets the user edit the name parts of a place (place, county, state, country) in a floating
 * widget and look up its coordinate. The constructor registers the builder of the content, the
 * builder creates the fields and sets the owner's outlets, and nibDidLoad fills them from
 * placeComponentsDictionary_, the state the widget edits. Typing, picking an existing place and
 * committing a lookup all change the fields first and then go through textFieldDidChange, which
 * compares them with the dictionary, rebuilds it on a difference and tells the delegate. A
 * looked-up coordinate goes straight into the dictionary, as its fields are read-only displays.
 * The picker and the lookup widget answer through commit actions given by name.
 */
#include "Classes/EditSheet/EditPlaceWidget.h"

#include "Classes/EditSheet/CoordinatesSelectionWidget.h"
#include "Classes/Foundation/AutoCompletition.h"
#include "Classes/Foundation/LightBorderedControls.h"
#include "OrvantaCore/Model/Place.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Object.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/Predicate.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/KeyViewLoop.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/TextField.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>

namespace EditPlaceWidgetDetail {

const QString nibBaseName = QStringLiteral("EditPlaceWidget");

QString text(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key));
}

QString fieldText(const QPointer<Platform::TextField>& field)
{
    return field ? field->stringValue() : QString();
}

void setFieldText(const QPointer<Platform::TextField>& field, const QString& value)
{
    if (field) field->setStringValue(value);
}

// The single place of the tree with exactly this name; null for none or several.
Platform::Ref<Place> singlePlaceNamed(Platform::ManagedObjectContext* context, const QString& name)
{
    // Without a context there is nothing to search, so the caller's autofill does not happen.
    if (!context) return {};
    // The typed name is an argument, never part of the format.
    Platform::FetchRequest request(QStringLiteral("Place"),
                                   Platform::Predicate::predicateWithFormat(QStringLiteral("place == %@"), {name}));
    Platform::Ref<Place> found;
    // Counts live matches, since deleted objects are skipped before the increment. Two places
    // named "Springfield" give null, because either choice would be arbitrary; if one of them is
    // deleted, the other is returned.
    int count = 0;
    for (const auto& object : context->executeFetchRequest(request)) {
        auto* place = dynamic_cast<Place*>(object.get());
        if (!place || place->isDeleted()) continue;
        if (++count > 1) return {};
        found = Platform::Ref<Place>(place);
    }
    return found;
}

} // namespace EditPlaceWidgetDetail

EditPlaceWidget::EditPlaceWidget(const QVariantMap& components, Platform::ManagedObjectContext* context,
                                 QObject* parent)
    : BaseFloatingWidget(parent), placeComponentsDictionary_(components), context_(context)
{
    // Done here so that the content can be built by the time the widget is first shown. Later
    // instances find the registration in place.
    registerNib();
}

EditPlaceWidget::~EditPlaceWidget() = default;

QString EditPlaceWidget::nibName() const
{
    return QStringLiteral("EditPlaceWidget.nib");
}

QString EditPlaceWidget::placeText() const
{
    return placeField_ ? placeField_->stringValue() : QString();
}

// Shows a coordinate without storing it. An invalid or null value leaves its field as it is, while
// 0 is a real coordinate and is shown. The narrowing to float affects just the displayed text; the
// dictionary keeps its own value.
void EditPlaceWidget::showCoordinates(const QVariant& latitude, const QVariant& longitude)
{
    if (latitude.isValid() && !latitude.isNull() && latitudeTextField_)
        latitudeTextField_->setStringValue(Coordinate::userReadableLatitude(static_cast<float>(latitude.toDouble())));
    if (longitude.isValid() && !longitude.isNull() && longitudeTextField_)
        longitudeTextField_->setStringValue(
            Coordinate::userReadableLongitude(static_cast<float>(longitude.toDouble())));
}

// The fields have to be filled before the closing textFieldDidChange: it would take a field still
// empty for a name the user cleared and drop that name from the dictionary. A missing key leaves
// its field empty, which compares as equal. If country, county or state was given, that same call
// also switches autofill off.
void EditPlaceWidget::nibDidLoad()
{
    BaseFloatingWidget::nibDidLoad();
    const QVariantMap& components = placeComponentsDictionary_;
    if (placeField_) {
        placeField_->setName(QStringLiteral("Place"), QStringLiteral("place"), context_);
        placeField_->awakeFromNib();
        if (components.contains(QStringLiteral("place")))
            placeField_->setStringValue(components.value(QStringLiteral("place")).toString());
    }
    using EditPlaceWidgetDetail::setFieldText;
    if (components.contains(QStringLiteral("country")))
        setFieldText(countryTextField_, components.value(QStringLiteral("country")).toString());
    if (components.contains(QStringLiteral("county")))
        setFieldText(countyTextField_, components.value(QStringLiteral("county")).toString());
    if (components.contains(QStringLiteral("state")))
        setFieldText(stateTextField_, components.value(QStringLiteral("state")).toString());
    showCoordinates(components.value(QStringLiteral("latitude")), components.value(QStringLiteral("longitude")));
    linkRedirectView();
    // With the dictionary unchanged this only sets the edit button.
    textFieldDidChange(this);
}

void EditPlaceWidget::widgetDidOpen()
{
    BaseFloatingWidget::widgetDidOpen();
    if (placeField_) placeField_->setFocus(Qt::OtherFocusReason);
}

void EditPlaceWidget::widgetWillClose()
{
    BaseFloatingWidget::widgetWillClose();
    // The text still being typed is stored before the opener hears of the close.
    textFieldDidChange(this);
}

// Brings dictionary, delegate and edit button in line with the fields. The sender matters:
// autofill needs the place field itself, so calls passing this or null just synchronize. Calling
// it again with the same texts changes nothing and does not notify.
void EditPlaceWidget::textFieldDidChange(QObject* sender)
{
    using EditPlaceWidgetDetail::fieldText;
    const QString place = placeText();
    QString country = fieldText(countryTextField_);
    QString county = fieldText(countyTextField_);
    QString state = fieldText(stateTextField_);

    // Has to come before the autofill test: a lookup by place name then runs only while the three
    // other fields are empty, so it cannot overwrite what the user typed. After an autofill that
    // filled one of them, the next call ends up here and switches autofill off.
    if (!country.isEmpty() || !county.isEmpty() || !state.isEmpty()) autofillTextFieldsOtherThanPlace_ = false;

    if (autofillTextFieldsOtherThanPlace_ && sender && sender == placeField_.data() && !place.isEmpty()) {
        if (Platform::Ref<Place> match = EditPlaceWidgetDetail::singlePlaceNamed(context_, place)) {
            // The locals are replaced together with the fields, because the comparison with the
            // dictionary below reads the locals. Without this the filled-in names would be missing
            // from the dictionary until the next call.
            country = match->country();
            county = match->county();
            state = match->state();
            using EditPlaceWidgetDetail::setFieldText;
            if (!country.isEmpty()) setFieldText(countryTextField_, country);
            if (!county.isEmpty()) setFieldText(countyTextField_, county);
            if (!state.isEmpty()) setFieldText(stateTextField_, state);
            if (match->hasCoordinate()) {
                const Platform::Ref<Coordinate> coordinate = match->coordinate();
                showCoordinates(coordinate->latitude(), coordinate->longitude());
            }
        }
    }

    // Catches what the test above cannot see: the user finished editing one of these fields but
    // left it empty. That counts as a decision too, so a later place name no longer fills it.
    if (sender && (sender == countryTextField_.data() || sender == stateTextField_.data()
                   || sender == countyTextField_.data()))
        autofillTextFieldsOtherThanPlace_ = false;

    const std::pair<QString, QString> names[] = {{QStringLiteral("place"), place},
                                                 {QStringLiteral("country"), country},
                                                 {QStringLiteral("county"), county},
                                                 {QStringLiteral("state"), state}};
    QVariantMap next;
    bool changed = false;
    for (const auto& [key, value] : names) {
        // An empty name is left out of the dictionary instead of being stored as an empty string.
        // A missing key reads as an empty string, so {place: "Rome"} with three empty fields is
        // unchanged. Clearing a stored state of "Ohio" differs from the dictionary, and the
        // rebuilt one has no state key.
        if (!value.isEmpty()) next.insert(key, value);
        if (placeComponentsDictionary_.value(key).toString() != value) changed = true;
    }
    if (changed) {
        // The new dictionary starts with names alone, so the coordinate has to be carried over or
        // a name edit would lose it. Other keys of the old dictionary are dropped here.
        for (const QString& key : {QStringLiteral("latitude"), QStringLiteral("longitude")})
            if (placeComponentsDictionary_.contains(key)) next.insert(key, placeComponentsDictionary_.value(key));
        placeComponentsDictionary_ = next;
        tellDelegate("editPlaceWidgetDidChangeValue");
    }

    // Set on every call, changed or not, because nibDidLoad relies on it for the initial state.
    // One name is enough to enable the button; a coordinate alone is not.
    if (editPlaceButton_)
        editPlaceButton_->setEnabled(!place.isEmpty() || !country.isEmpty() || !county.isEmpty() || !state.isEmpty());
}

// Delegate methods are optional. The lookup needs the full signature, such as
// "editPlaceWidgetDidChangeValue(QObject*)", and a delegate without that method is passed over
// silently. The direct connection runs the method before this call returns, so the dictionary must
// be up to date beforehand.
void EditPlaceWidget::tellDelegate(const char* action)
{
    QObject* delegate = editPlaceWidgetDelegate_.data();
    if (!delegate) return;
    const QByteArray signature = QByteArray(action) + "(QObject*)";
    if (delegate->metaObject()->indexOfMethod(signature.constData()) < 0) return;
    QMetaObject::invokeMethod(delegate, action, Qt::DirectConnection, Q_ARG(QObject*, this));
}

void EditPlaceWidget::selectPlace(QObject* sender)
{
    // The picker lives above this library; it is made by name.
    QObject* made = Platform::ClassRegistry::shared().createQObject(QStringLiteral("PlaceSelectionWidget"));
    auto* picker = qobject_cast<BaseFloatingWidget*>(made);
    if (!picker) {
        // Reached when nothing could be created, where the delete does nothing, or when the
        // created object is no BaseFloatingWidget and would otherwise leak.
        delete made;
        return;
    }
    // Called by name because the picker's class is unknown here. The context is passed as
    // QObject*, which the picker's parameter type has to match. This comes before showing, so the
    // picker has its context when it opens.
    QMetaObject::invokeMethod(picker, "setUpWithManagedObjectContext", Qt::DirectConnection,
                              Q_ARG(QObject*, context_));
    picker->setDelegate(this);
    picker->setCommitTarget(this);
    picker->setCommitAction(QStringLiteral("didSelectPlace:"));
    picker->showAttachedToView(qobject_cast<Platform::View*>(sender), QSizeF(), static_cast<Platform::RectEdge>(1));
    picker->release();
}

// Commit action of the picker. A picker without a selectedPlaces method or with an empty selection
// changes nothing; of several selected places the last one is used.
void EditPlaceWidget::didSelectPlace(QObject* picker)
{
    QVariantList selected;
    if (!picker
        || !QMetaObject::invokeMethod(picker, "selectedPlaces", Qt::DirectConnection,
                                      Q_RETURN_ARG(QVariantList, selected))
        || selected.isEmpty())
        return;
    auto* place = Platform::objectFromVariant<Place>(selected.last());
    if (!place) return;
    if (placeField_) placeField_->setStringValue(place->place());
    using EditPlaceWidgetDetail::setFieldText;
    // Unlike autofill, empty names are written as well, so that no country, county or state of the
    // previous place stays behind. Passing this as the sender below keeps the chosen place from
    // being searched for again by name.
    setFieldText(countryTextField_, place->country());
    setFieldText(countyTextField_, place->county());
    setFieldText(stateTextField_, place->state());
    textFieldDidChange(this);
    QPointer<EditPlaceWidget> self(this);
    // The close is put off so that the picker's commit call, which is still running, can return
    // first. The guarded pointer covers the widget going away during the delay.
    Platform::RunLoop::main().performAfterDelay(this, 0.01, [self] {
        if (self) self->close();
    });
}

void EditPlaceWidget::lookupCoordinate(QObject* sender)
{
    using EditPlaceWidgetDetail::fieldText;
    // The search starts from the texts in the fields. The constructor takes state before county;
    // both are strings, so swapping them would compile unnoticed.
    auto* lookup = new CoordinatesSelectionWidget(placeText(), fieldText(countryTextField_),
                                                  fieldText(stateTextField_), fieldText(countyTextField_), context_);
    lookup->setCommitTarget(this);
    lookup->setCommitAction(QStringLiteral("lookupCoordinateWidgetDidCommit:"));
    lookup->showAttachedToView(qobject_cast<Platform::View*>(sender), QSizeF(), static_cast<Platform::RectEdge>(1));
    lookup->release();
}

void EditPlaceWidget::lookupCoordinateWidgetDidCommit(QObject* sender)
{
    auto* lookup = qobject_cast<CoordinatesSelectionWidget*>(sender);
    // Without a chosen result there is no coordinate: 0 would be a real place.
    if (!lookup || !lookup->hasSelectedResult()) return;
    // Stored before the names are touched: textFieldDidChange may replace the dictionary and
    // copies the coordinate it finds there. In the other order the delegate's first notification
    // would still carry the old coordinate.
    placeComponentsDictionary_.insert(QStringLiteral("latitude"), lookup->selectedLatitude());
    placeComponentsDictionary_.insert(QStringLiteral("longitude"), lookup->selectedLongitude());

    using EditPlaceWidgetDetail::fieldText;
    // Read before any field is changed. If the user typed just "Rome", there are no other names to
    // protect, so the result's names are taken over even with the check box off.
    const bool onlyPlaceTyped = !placeText().isEmpty() && fieldText(countryTextField_).isEmpty()
                                && fieldText(stateTextField_).isEmpty() && fieldText(countyTextField_).isEmpty();
    if (lookup->shouldAlsoSetPlaceNameComponents() || onlyPlaceTyped) {
        using EditPlaceWidgetDetail::setFieldText;
        // An empty name in the result keeps the field's text. For example, a result without a
        // county leaves a typed county alone.
        if (!lookup->selectedPlaceName().isEmpty() && placeField_)
            placeField_->setStringValue(lookup->selectedPlaceName());
        if (!lookup->selectedStateName().isEmpty()) setFieldText(stateTextField_, lookup->selectedStateName());
        if (!lookup->selectedCountyName().isEmpty()) setFieldText(countyTextField_, lookup->selectedCountyName());
        if (!lookup->selectedCountryName().isEmpty()) setFieldText(countryTextField_, lookup->selectedCountryName());
        textFieldDidChange(nullptr);
    }
    showCoordinates(placeComponentsDictionary_.value(QStringLiteral("latitude")),
                    placeComponentsDictionary_.value(QStringLiteral("longitude")));
    // Needed even when textFieldDidChange has already notified, because it compares names and does
    // not notice a coordinate that changed by itself. A commit that also changes names therefore
    // notifies twice.
    tellDelegate("editPlaceWidgetDidChangeValue");
}

// Opening the edit mode is left to the delegate; without one that implements the method, the click
// has no effect.
void EditPlaceWidget::editPlace(QObject* sender)
{
    (void)sender;
    tellDelegate("editPlaceWidgetWantsToOpenEditMode");
}

// May be called before or after the content exists. nibDidLoad links the view in the first case,
// the call below in the second. Null removes the link again.
void EditPlaceWidget::setNextKeyViewAfterLastPlaceKeyView(QWidget* view)
{
    nextKeyViewAfterLastPlaceKeyView_ = view;
    linkRedirectView();
}

void EditPlaceWidget::linkRedirectView()
{
    Platform::View* content = contentView();
    if (!content) return; // done when the content is built
    if (nextKeyViewAfterLastPlaceKeyView_ && !redirectView_) {
        // A tiny view placed after the country field in the key view loop. Tabbing onto it is
        // meant to close the widget and move the focus on to the opener's next view.
        auto* redirect = new KeyViewRedirectView(QRectF(0, 0, 1, 1), content);
        redirect->setRedirectTarget(this);
        redirect->setRedirectAction(QStringLiteral("closeAndSelectNextKeyView:"));
        redirect->show();
        redirectView_ = redirect;
    } else if (!nextKeyViewAfterLastPlaceKeyView_ && redirectView_) {
        delete redirectView_.data();
    }
    // Runs on each pass with content, so the country field's successor follows the redirect view
    // being created or removed.
    if (countryTextField_) Platform::setNextKeyView(countryTextField_, redirectView_.data());
}

void EditPlaceWidget::closeAndSelectNextKeyView(QObject* sender)
{
    (void)sender;
    // Copied to a local because close() may end this widget, after which its members must not be
    // read. The guarded pointer also notices if the next view itself disappears, in which case
    // closing is all that happens.
    QPointer<QWidget> next = nextKeyViewAfterLastPlaceKeyView_;
    QPointer<EditPlaceWidget> self(this);
    close();
    if (!next) return;
    if (QWidget* window = next->window()) {
        window->raise();
        window->activateWindow();
    }
    // The run loop holds the call, not the widget: it may be gone by then.
    Platform::RunLoop::main().performAfterDelay(next.data(), 0.01, [next] {
        if (next) next->setFocus(Qt::TabFocusReason);
    });
}

void EditPlaceWidget::registerNib()
{
    if (Platform::Nib::hasNib(EditPlaceWidgetDetail::nibBaseName)) return;
    // The builder runs with a concrete widget as the nib's owner, so outlets and targets are taken
    // from nib.owner() and nothing of a particular instance is captured at registration.
    Platform::Nib::registerNib(EditPlaceWidgetDetail::nibBaseName, [](Platform::NibContext& nib) {
        auto* owner = qobject_cast<EditPlaceWidget*>(nib.owner());
        if (!owner) {
            nib.fail(QStringLiteral("the owner is no EditPlaceWidget"));
            return;
        }
        using EditPlaceWidgetDetail::text;
        Platform::View* content = nib.make<Platform::View>(QRectF(0, 0, 420, 150));
        nib.addTopLevelObject(content);
        auto* grid = new QGridLayout(content);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setVerticalSpacing(6);
        const QFont font = Platform::Fonts::systemFontOfSize(12);

        const auto label = [&](const char* key, int row, int column) {
            auto* title = new QLabel(text(key), content);
            title->setFont(Platform::Fonts::systemFontOfSize(11));
            title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(title, row, column);
        };
        const auto nameField = [&](int row, int column) {
            auto* field = new Platform::TextField(content);
            field->setFont(font);
            // Reports when editing ends, not on each keystroke, so the delegate is not notified
            // for half-typed names.
            field->setSendsActionOnEndEditing(true);
            field->setTarget(owner);
            field->setAction(QStringLiteral("textFieldDidChange:"));
            field->setMinimumHeight(22);
            grid->addWidget(field, row, column);
            return field;
        };
        const auto coordinateField = [&](int row, int column) {
            auto* field = new Platform::TextField(content);
            field->setFont(font);
            field->setReadOnly(true);
            // Together with read-only this keeps the field out of the Tab order and away from the
            // keyboard; its text comes from showCoordinates.
            field->setFocusPolicy(Qt::NoFocus);
            field->setMinimumHeight(22);
            grid->addWidget(field, row, column);
            return field;
        };
        const auto button = [&](const char* key, const char* action) {
            auto* made = new Platform::Button(QRectF(0, 0, 110, 24), content);
            made->setTitle(text(key));
            made->setTarget(owner);
            made->setAction(QString::fromLatin1(action));
            // Views size by frame: the title must fit.
            const int width = QFontMetrics(made->font()).horizontalAdvance(text(key)) + 32;
            // The title's width plus 32 for the margins, but at least 90: a title 40 wide gives 72
            // and so 90, one 100 wide gives 132.
            made->setMinimumSize(qMax(90, width), 24);
            return made;
        };

        label("_EditPlaceWidget_PlaceLabel", 0, 0);
        auto* place = new AutoCompletitionComboBox(QRectF(0, 0, 300, 22), content);
        place->setFont(font);
        place->setMinimumHeight(22);
        grid->addWidget(place, 0, 1, 1, 3);
        owner->placeField_ = place;
        if (QLineEdit* editor = place->lineEdit()) {
            // Passes the combo box, not its inner line edit, as the sender; textFieldDidChange
            // compares it with placeField_ and would otherwise skip autofill. With owner as the
            // context object, the connection ends with the widget. The signal can come for Return
            // and again for the loss of focus, which is harmless for unchanged text.
            QObject::connect(editor, &QLineEdit::editingFinished, owner,
                             [owner, place] { owner->textFieldDidChange(place); });
        }
        label("_EditPlaceWidget_CountyLabel", 1, 0);
        owner->countyTextField_ = nameField(1, 1);
        label("_EditPlaceWidget_StateLabel", 1, 2);
        owner->stateTextField_ = nameField(1, 3);
        label("_EditPlaceWidget_CountryLabel", 2, 0);
        owner->countryTextField_ = nameField(2, 1);
        label("_EditPlaceWidget_LatitudeLabel", 3, 0);
        owner->latitudeTextField_ = coordinateField(3, 1);
        label("_EditPlaceWidget_LongitudeLabel", 3, 2);
        owner->longitudeTextField_ = coordinateField(3, 3);
        // The chain of the name fields ends at the country field.
        Platform::setNextKeyView(place, owner->countyTextField_);
        // Tab thus runs through place, county, state and country; linkRedirectView later adds the
        // step out of the widget.
        Platform::setNextKeyView(owner->countyTextField_, owner->stateTextField_);
        Platform::setNextKeyView(owner->stateTextField_, owner->countryTextField_);

        auto* buttons = new QHBoxLayout();
        owner->selectPlaceButton_ = button("_EditPlaceWidget_SelectPlaceButton", "selectPlace:");
        owner->lookupCoordinateButton_ = button("_EditPlaceWidget_LookupCoordinateButton", "lookupCoordinate:");
        owner->editPlaceButton_ = button("_EditPlaceWidget_EditPlaceButton", "editPlace:");
        buttons->addWidget(owner->selectPlaceButton_);
        buttons->addStretch(1);
        buttons->addWidget(owner->lookupCoordinateButton_);
        buttons->addWidget(owner->editPlaceButton_);
        grid->addLayout(buttons, 4, 0, 1, 4);
        // The two field columns share extra width equally, while the label columns keep the width
        // of their texts.
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(3, 1);
        // From here on contentView() answers the content, which linkRedirectView needs before it
        // can add its view.
        owner->setContentView(content);
    });
}

#include "moc_EditPlaceWidget.cpp"
