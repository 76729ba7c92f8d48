/*
 * Keeps a view's properties in step with key paths of model objects, in both directions. bind()
 * resolves a binding name to a Kind, then stores a Record in the ViewBindings object that is a
 * child of the view. Record::start() observes the key path and connects the widget's signals; from
 * then on refresh() carries the model's value to the view and write() carries the view's value
 * back. The updating_ and writing_ flags keep one direction from setting off the other. Text edits
 * that are not continuous wait in a shared pending list until they are committed or discarded.
 */
#include "Platform/UI/Bindings.h"
#include "Platform/UI/Nib.h"

#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/ValueTransformer.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/MultiLineTextField.h"
#include "Platform/UI/ObjectController.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/View.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMetaClassInfo>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPointer>
#include <QSet>
#include <QSpinBox>

namespace Platform {

namespace BindingsFile {

class ViewBindings;

// The behaviour behind a binding name. Several names can share one kind, as "enabled" and
// "enabled2" do. Exposed does not come from kindForName(); bind() picks it for names the object
// declares itself.
enum class Kind { Value, Enabled, Hidden, Content, ContentValues, ContentObjects, SelectedIndex, SelectedTag,
                  SelectedValue, SelectedObject, Exposed };

// Looks for an exact name first, then for a numbered one. On false, *kind is left unset, so a
// caller must not read it then.
bool kindForName(const QString& name, Kind* kind)
{
    static const QMap<QString, Kind> fixed = {
        {ValueBinding, Kind::Value},
        {ContentBinding, Kind::Content},
        {ContentValuesBinding, Kind::ContentValues},
        {ContentObjectsBinding, Kind::ContentObjects},
        {SelectedIndexBinding, Kind::SelectedIndex},
        {SelectedTagBinding, Kind::SelectedTag},
        {SelectedValueBinding, Kind::SelectedValue},
        {SelectedObjectBinding, Kind::SelectedObject},
    };
    auto it = fixed.find(name);
    if (it != fixed.end()) {
        *kind = *it;
        return true;
    }
    // "enabled", "enabled2", ... and "hidden", "hidden2", ...
    auto numbered = [&](const QString& base) {
        // An empty remainder or an integer is accepted: "enabled" leaves nothing, "enabled2"
        // leaves "2", while "enabledFoo" leaves "Foo", which toInt() refuses.
        if (!name.startsWith(base)) return false;
        const QString rest = name.mid(base.size());
        bool ok = rest.isEmpty();
        if (!ok) rest.toInt(&ok);
        return ok;
    };
    if (numbered(EnabledBinding)) {
        *kind = Kind::Enabled;
        return true;
    }
    if (numbered(HiddenBinding)) {
        *kind = Kind::Hidden;
        return true;
    }
    return false;
}

bool isPopUp(QObject* view)
{
    return qobject_cast<PopUpButton*>(view) || qobject_cast<QComboBox*>(view);
}

// Tells whether a built-in kind can work on this view. Each widget class accepted here for Value
// needs a matching branch in Record::refresh(), and one in Record::start() if the user can change
// it.
bool supports(QObject* view, Kind kind)
{
    switch (kind) {
    case Kind::Enabled:
    case Kind::Hidden: return qobject_cast<QWidget*>(view) != nullptr;
    case Kind::Value:
        return qobject_cast<QLineEdit*>(view) || qobject_cast<QLabel*>(view) || qobject_cast<QAbstractButton*>(view)
            || qobject_cast<QSpinBox*>(view) || qobject_cast<QDoubleSpinBox*>(view)
            || qobject_cast<QAbstractSlider*>(view) || qobject_cast<QComboBox*>(view)
            || qobject_cast<MultiLineTextField*>(view)
            || qobject_cast<Button*>(view);
    // The content and selection kinds need a list of items, so they are limited to pop-ups and
    // combo boxes.
    default: return isPopUp(view);
    }
}

// The text a value is shown as. Booleans become "1" or "0", where QVariant's own conversion would
// give "true" or "false", and model objects show their description.
QString displayString(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::Bool) return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (Object* object = objectFromVariant(value)) return object->description();
    return value.toString();
}

// An invalid variant and a null one count alike. Zero and false are ordinary values, not null.
bool isNullValue(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

// Which commits are pending anywhere, for commitEditingForAllBindings.
class Record;
// The list holds plain pointers and owns nothing. A record enters it in beginPendingEdit() and
// leaves it in endPendingEdit(), which the destructor calls too, so no entry outlives its record.
QList<Record*>& pendingRecords()
{
    static QList<Record*> records;
    return records;
}

// One binding: the owner of its observation, so that the observation ends with it.
class Record : public QObject, public Editor {
public:
    Record(ViewBindings* set, QWidget* view, const QString& name, Kind kind, KeyValueCoding* observed,
           const QVariant& observedVariant, const QString& keyPath, const BindingOptions& options);
    ~Record() override;

    void start();
    void refresh();          // model → view
    // Returns false when nothing was written. Pass refreshAfter as false when the view must keep
    // what it shows, as a field does while the user is still typing in it.
    bool write(const QVariant& viewValue, bool refreshAfter = true); // view → model

    bool commitEditing() override;
    void discardEditing() override;
    void beginPendingEdit();
    // The user ended editing: commit, or (continuous) show the stored value as formatted.
    void endOfEditing()
    {
        if (pending_) commitEditing();
        else if (continuous()) refresh();
    }
    void endPendingEdit();

    QVariant modelValue() const { return observed_ ? observed_->valueForKeyPath(keyPath_) : QVariant(); }
    bool conditionallyDisables() const;
    QString placeholderFor(const QVariant& value, bool* isPlaceholder) const;
    ValueTransformer* transformer() const;
    bool continuous() const { return options_.value(ContinuouslyUpdatesValueBindingOption).toBool(); }
    QLineEdit* lineEdit() const;
    MultiLineTextField* multiLineField() const
    {
        return kind_ == Kind::Value ? qobject_cast<MultiLineTextField*>(view_.data()) : nullptr;
    }

    // The parent QObject, which deletes this record, so the plain pointer stays valid for the
    // record's lifetime.
    ViewBindings* set_;
    QPointer<QWidget> view_;
    QString name_;
    Kind kind_;
    // Becomes null when the observed QObject is destroyed, so it is tested before use. An observed
    // object that is no QObject is kept by observedVariant_ instead.
    KeyValueCoding* observed_;
    QVariant observedVariant_;  // holds a model object alive
    QPointer<QObject> observedQObject_;
    QPointer<ObjectController> controller_;
    QString keyPath_;
    BindingOptions options_;
    bool updating_ = false;     // the view is being set from the model
    bool writing_ = false;      // the model is being set from the view
    bool pending_ = false;      // an uncommitted text edit
    // Only this record's share of the result: updateEnabled() joins the flags of the enabled
    // records with "and", updateHidden() those of the hidden records with "or".
    bool flag_ = false;         // enabled/hidden contribution
    // Also set for the not-applicable marker. updateEnabled() disables the view while it is true,
    // if conditionallyDisables() holds.
    bool noSelection_ = false;  // the value binding's controller has no selection
    // Read before the first refresh, so that the field's own placeholder can return whenever the
    // binding has no placeholder text to show.
    QString originalPlaceholder_;

    // Exposed bindings: the bound object (any QObject) and how its value is set.
    void refreshExposed();
    // Needed beside view_ because an exposed binding may belong to an object that is no widget,
    // for which view_ is null.
    QPointer<QObject> object_;
};

// Every binding of one view; a child of the view, so it goes with it.
class ViewBindings : public QObject {
public:
    explicit ViewBindings(QObject* owner) : QObject(owner), view_(qobject_cast<QWidget*>(owner))
    {
        setObjectName(QStringLiteral("Platform.Bindings"));
    }

    // The set is found among the object's direct children. dynamic_cast is used because
    // ViewBindings has no Q_OBJECT macro, which qobject_cast would need.
    static ViewBindings* find(QObject* view)
    {
        if (!view) return nullptr;
        for (QObject* child : view->children()) {
            if (auto* set = dynamic_cast<ViewBindings*>(child)) return set;
        }
        return nullptr;
    }

    Record* record(const QString& name) const { return records_.value(name); }
    // Returns the first match in name order. Its callers ask for the content kinds, which have one
    // name apiece, so at most one record can match there.
    Record* recordOfKind(Kind kind) const
    {
        for (Record* r : records_) {
            if (r->kind_ == kind) return r;
        }
        return nullptr;
    }

    // Deletes the record, which ends its observation and its connections, then works out the
    // enabled and hidden states from the records left. An unknown name deletes nothing. When the
    // last enabled or hidden binding goes, the view stays in the state it last had.
    void remove(const QString& name)
    {
        if (Record* r = records_.take(name)) delete r;
        updateEnabled();
        updateHidden();
    }

    void updateEnabled();
    void updateHidden();
    void rebuildContent();
    // Needed after the items are rebuilt, since the old selection went with the old items.
    void refreshSelections()
    {
        for (Record* r : records_) {
            if (r->kind_ == Kind::SelectedIndex || r->kind_ == Kind::SelectedTag || r->kind_ == Kind::SelectedValue
                || r->kind_ == Kind::SelectedObject)
                r->refresh();
        }
    }

    QWidget* view_;  // null for an object that is no widget (exposed bindings only)
    QMap<QString, Record*> records_;
    bool explicitHidden_ = false;  // hidden state before any binding hid it
};

// Sets up the state but does not listen yet. start() must follow once the record is in the set's
// map.
Record::Record(ViewBindings* set, QWidget* view, const QString& name, Kind kind, KeyValueCoding* observed,
               const QVariant& observedVariant, const QString& keyPath, const BindingOptions& options)
    : QObject(set), set_(set), view_(view), name_(name), kind_(kind), observed_(observed),
      observedVariant_(observedVariant), keyPath_(keyPath), options_(options)
{
    QObject* qobject = observedVariant.value<QObject*>();
    if (qobject) {
        observedQObject_ = qobject;
        controller_ = dynamic_cast<ObjectController*>(qobject);
        // A QObject's key-value part is gone when destroyed() is sent; the
        // observation has ended by then, so only forget the object.
        connect(qobject, &QObject::destroyed, this, [this] {
            // Clearing observed_ first makes later reads and writes do nothing. An uncommitted
            // edit is ended without being written, as there is no model left to take it.
            observed_ = nullptr;
            endPendingEdit();
            // Ends the binding now (Qt keeps this slot alive while it runs).
            ViewBindings* set = set_;
            // The set and the name are copied to locals because remove() deletes this record and
            // its members. The check on the name makes sure that a different record stored under
            // it is not removed.
            const QString name = name_;
            if (set->record(name) == this) set->remove(name);
        });
        observedVariant_ = QVariant(); // not held: the QObject has its owner
    }
    if (auto* field = lineEdit()) originalPlaceholder_ = field->placeholderText();
    if (auto* field = multiLineField()) originalPlaceholder_ = field->placeholderString();
}

Record::~Record()
{
    endPendingEdit();
}

// The one-line text field behind a Value binding, or null. An editable combo box counts through
// its inner line edit, so it follows the pending-edit rules of a text field; one that is not
// editable is handled as a list.
QLineEdit* Record::lineEdit() const
{
    if (kind_ != Kind::Value) return nullptr;
    if (auto* field = qobject_cast<QLineEdit*>(view_.data())) return field;
    if (auto* combo = qobject_cast<QComboBox*>(view_.data())) return combo->isEditable() ? combo->lineEdit() : nullptr;
    return nullptr;
}

ValueTransformer* Record::transformer() const
{
    const QString name = options_.value(ValueTransformerNameBindingOption).toString();
    if (name.isEmpty()) return nullptr;
    return ValueTransformer::valueTransformerForName(name);
}

// On unless the option turns it off, but only for Value bindings to an ObjectController, since
// other observed objects have no selection that could be missing.
bool Record::conditionallyDisables() const
{
    return kind_ == Kind::Value && controller_
        && options_.value(ConditionallySetsEnabledBindingOption, true).toBool();
}

// Picks the text shown in place of a value. The three controller markers have a localized
// fallback, so they give a placeholder even without an option. A null value counts as a
// placeholder only if its option is present; otherwise *isPlaceholder is false and the text is
// empty.
QString Record::placeholderFor(const QVariant& value, bool* isPlaceholder) const
{
    *isPlaceholder = true;
    auto option = [&](const QString& key, const QString& fallback) {
        return options_.contains(key) ? options_.value(key).toString() : localizedString(fallback);
    };
    if (ObjectController::isMultipleValuesMarker(value))
        return option(MultipleValuesPlaceholderBindingOption, QStringLiteral("Multiple Values"));
    if (ObjectController::isNoSelectionMarker(value))
        return option(NoSelectionPlaceholderBindingOption, QStringLiteral("No Selection"));
    if (ObjectController::isNotApplicableMarker(value))
        return option(NotApplicablePlaceholderBindingOption, QStringLiteral("Not Applicable"));
    *isPlaceholder = isNullValue(value) && options_.contains(NullPlaceholderBindingOption);
    if (*isPlaceholder) return options_.value(NullPlaceholderBindingOption).toString();
    return QString();
}

// Reads the model, observes it, connects the widget's signals and finally shows the current value.
// Does nothing if the observed object is already gone.
void Record::start()
{
    if (!observed_) return;
    // Read before listening: controllers follow the keys read through their selection.
    (void)modelValue();
    observed_->addObserver(this, keyPath_, 0, [this](KeyValueCoding*, const QString&, const KeyValueChange& change) {
        // Notices sent before a change are skipped, as the new value is not there yet. Notices
        // caused by this record's own write are skipped too, because write() decides itself
        // whether to refresh.
        if (change.isPrior || writing_) return;
        refresh();
    });

    // View → model.
    QWidget* view = view_;
    if (QLineEdit* field = lineEdit()) {
        // textEdited comes from typing and not from setText(). Continuous bindings write each
        // change without a refresh, so the text is not reformatted under the cursor; the others
        // only mark the edit as pending.
        connect(field, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (updating_) return;
            if (continuous()) write(text, false);
            else beginPendingEdit();
        });
        // A TextField reports the end of editing through the notification centre, a plain
        // QLineEdit through editingFinished. Both lead to endOfEditing(), which commits a pending
        // edit.
        auto* textField = qobject_cast<TextField*>(field);
        if (textField) {
            NotificationCenter::defaultCenter().addObserver(
                this, ControlTextDidEndEditingNotification, QVariant::fromValue<QObject*>(textField),
                [this](const Notification&) { endOfEditing(); });
        } else {
            connect(field, &QLineEdit::editingFinished, this, [this] { endOfEditing(); });
        }
    } else if (MultiLineTextField* multi = multiLineField()) {
        // Like a TextField: pending until editing ends, unless continuous.
        connect(multi, &MultiLineTextField::textEdited, this, [this](const QString& text) {
            if (updating_) return;
            if (continuous()) write(text, false);
            else beginPendingEdit();
        });
        NotificationCenter::defaultCenter().addObserver(this, ControlTextDidEndEditingNotification,
                                                        QVariant::fromValue<QObject*>(multi),
                                                        [this](const Notification&) { endOfEditing(); });
    } else if (kind_ == Kind::Value) {
        if (auto* control = qobject_cast<Button*>(view)) {
            // A click that lands on mixed writes nothing and shows the model again.
            connect(control, &Button::clicked, this, [this, control] {
                if (updating_) return;
                if (control->state() == ControlStateValueMixed) refresh();
                else write(control->state() == ControlStateValueOn);
            });
        } else if (auto* button = qobject_cast<QAbstractButton*>(view)) {
            connect(button, &QAbstractButton::clicked, this, [this, button] {
                if (updating_) return;
                // refresh() makes the box tristate to show multiple values. A click settles on one
                // value, so the third state is switched off before the result is read.
                if (auto* box = qobject_cast<QCheckBox*>(button)) box->setTristate(false);
                write(button->isChecked());
            });
        } else if (auto* spin = qobject_cast<QSpinBox*>(view)) {
            // Setting the value from the model emits valueChanged as well, so the updating_ test
            // is what stops a refresh from writing back. Integers are stored as qint64.
            connect(spin, &QSpinBox::valueChanged, this, [this](int v) { if (!updating_) write(qint64(v)); });
        } else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(view)) {
            connect(dspin, &QDoubleSpinBox::valueChanged, this, [this](double v) { if (!updating_) write(v); });
        } else if (auto* slider = qobject_cast<QAbstractSlider*>(view)) {
            connect(slider, &QAbstractSlider::valueChanged, this, [this](int v) { if (!updating_) write(qint64(v)); });
        } else if (auto* combo = qobject_cast<QComboBox*>(view)) {
            // activated is sent for a choice by the user, not for setCurrentIndex().
            connect(combo, &QComboBox::activated, this, [this, combo](int) { if (!updating_) write(combo->currentText()); });
        }
    } else if (kind_ == Kind::SelectedIndex || kind_ == Kind::SelectedTag || kind_ == Kind::SelectedValue
               || kind_ == Kind::SelectedObject) {
        // Turns the widget's current choice into the value this kind stores: position, tag, title
        // or represented object. Without a selection, the title and object kinds give null, which
        // clears the model's value. A combo box has one data slot per item, so its tag and its
        // object are both read from itemData().
        auto selectedViewValue = [this]() -> QVariant {
            if (auto* popUp = qobject_cast<PopUpButton*>(view_.data())) {
                MenuItem* item = popUp->selectedItem();
                switch (kind_) {
                case Kind::SelectedIndex: return popUp->indexOfSelectedItem();
                case Kind::SelectedTag: return popUp->selectedTag();
                case Kind::SelectedValue: return item ? QVariant(item->title()) : QVariant();
                default: return item ? item->representedObject() : QVariant();
                }
            }
            if (auto* combo = qobject_cast<QComboBox*>(view_.data())) {
                const int index = combo->currentIndex();
                switch (kind_) {
                case Kind::SelectedIndex: return qint64(index);
                case Kind::SelectedTag: return index < 0 ? QVariant(qint64(-1)) : combo->itemData(index);
                case Kind::SelectedValue: return index < 0 ? QVariant() : QVariant(combo->currentText());
                default: return index < 0 ? QVariant() : combo->itemData(index);
                }
            }
            return QVariant();
        };
        if (auto* popUp = qobject_cast<PopUpButton*>(view)) {
            connect(popUp, &PopUpButton::selectionDidChange, this, [this, selectedViewValue] {
                if (!updating_) write(selectedViewValue());
            });
        } else if (auto* combo = qobject_cast<QComboBox*>(view)) {
            connect(combo, &QComboBox::activated, this, [this, selectedViewValue](int) {
                if (!updating_) write(selectedViewValue());
            });
        }
    }
    // Shows the model's present value at once; the observer reports only later changes.
    refresh();
}

// Brings the view in line with the model: reads the key path, sorts out markers and placeholders,
// applies the transformer and sets the widget. It can be called at any time and does nothing once
// the view or the observed object is gone. Exposed bindings branch off first because they may have
// no widget.
void Record::refresh()
{
    if (kind_ == Kind::Exposed) {
        refreshExposed();
        return;
    }
    QWidget* view = view_;
    if (!view || !observed_) return;
    const QVariant raw = modelValue();
    bool placeholder = false;
    const QString placeholderText = placeholderFor(raw, &placeholder);
    const bool marker = ObjectController::isMarker(raw);
    QVariant value = raw;
    // Markers stand for a state of the controller, not for data, so they must not reach the
    // transformer.
    if (!marker) {
        if (ValueTransformer* t = transformer()) value = t->transformedValue(raw);
    }
    // Set while the widget is changed, so that the signals it sends are not taken for user input
    // and written back.
    updating_ = true;
    switch (kind_) {
    case Kind::Value: {
        const bool wasNoSelection = noSelection_;
        noSelection_ = ObjectController::isNoSelectionMarker(raw) || ObjectController::isNotApplicableMarker(raw);
        if (QLineEdit* field = lineEdit()) {
            // The break leaves only the switch, so updating_ is still cleared below. It also skips
            // updateEnabled(); the refresh that follows a commit or discard catches up with that.
            if (pending_) break; // the user's edit wins until committed or discarded
            if (placeholder || isNullValue(value)) {
                field->setText(QString());
                field->setPlaceholderText(placeholder ? placeholderText : originalPlaceholder_);
            } else {
                field->setText(displayString(value));
                field->setPlaceholderText(originalPlaceholder_);
            }
        } else if (MultiLineTextField* multi = multiLineField()) {
            if (pending_) break; // as for a one-line field
            const bool empty = placeholder || isNullValue(value);
            multi->setStringValue(empty ? QString() : displayString(value));
            multi->setPlaceholderString(placeholder ? placeholderText : originalPlaceholder_);
        } else if (auto* label = qobject_cast<QLabel*>(view)) {
            label->setText(placeholder ? placeholderText : displayString(value));
        } else if (auto* control = qobject_cast<Button*>(view)) {
            // Multiple values show as mixed where the button allows it, else as off.
            const bool multiple = ObjectController::isMultipleValuesMarker(raw);
            control->setState(multiple && control->allowsMixedState() ? ControlStateValueMixed
                              : !marker && value.toBool()              ? ControlStateValueOn
                                                                       : ControlStateValueOff);
        } else if (auto* button = qobject_cast<QAbstractButton*>(view)) {
            auto* box = qobject_cast<QCheckBox*>(button);
            if (box && ObjectController::isMultipleValuesMarker(raw)) {
                box->setTristate(true);
                box->setCheckState(Qt::PartiallyChecked);
            } else {
                if (box) box->setTristate(false);
                button->setChecked(!marker && value.toBool());
            }
        } else if (auto* spin = qobject_cast<QSpinBox*>(view)) {
            // QSpinBox clamps to its range. With a maximum of 99, a model value of 150 shows as
            // 99, and the model keeps 150 because updating_ blocks the write.
            spin->setValue(marker ? 0 : int(value.toLongLong()));
        } else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(view)) {
            dspin->setValue(marker ? 0.0 : value.toDouble());
        } else if (auto* slider = qobject_cast<QAbstractSlider*>(view)) {
            slider->setValue(marker ? slider->minimum() : int(value.toLongLong()));
        } else if (auto* combo = qobject_cast<QComboBox*>(view)) {
            // findText() gives -1 for a text that is not in the list, which leaves the combo box
            // without a selection.
            combo->setCurrentIndex(placeholder ? -1 : combo->findText(displayString(value)));
        }
        if (conditionallyDisables() || wasNoSelection != noSelection_) set_->updateEnabled();
        break;
    }
    case Kind::Enabled:
        // A marker counts as false. With nothing selected, an enabled binding therefore disables
        // the view, while a hidden binding leaves it showing.
        flag_ = !marker && value.toBool();
        set_->updateEnabled();
        break;
    case Kind::Hidden:
        flag_ = !marker && value.toBool();
        set_->updateHidden();
        break;
    case Kind::Content:
    case Kind::ContentValues:
    // The three content bindings fill one list together, so a change in one of them rebuilds the
    // whole list from all of them.
    case Kind::ContentObjects: set_->rebuildContent(); break;
    case Kind::SelectedIndex:
    case Kind::SelectedTag:
    case Kind::SelectedValue:
    case Kind::SelectedObject: {
        // -1 means no selection, and it stays that way for markers, for values not found in the
        // list and for null without a null item.
        qint64 index = -1;
        if (!marker && !isNullValue(value)) {
            if (auto* popUp = qobject_cast<PopUpButton*>(view)) {
                switch (kind_) {
                // The index is the widget's own position and counts the null item. With a null
                // item before A and B, index 1 selects A.
                case Kind::SelectedIndex: index = value.toLongLong(); break;
                case Kind::SelectedTag: index = popUp->indexOfItemWithTag(value.toLongLong()); break;
                case Kind::SelectedValue: index = popUp->indexOfItemWithTitle(value.toString()); break;
                default: index = popUp->indexOfItemWithRepresentedObject(value); break;
                }
            } else if (auto* combo = qobject_cast<QComboBox*>(view)) {
                switch (kind_) {
                case Kind::SelectedIndex: index = value.toLongLong(); break;
                case Kind::SelectedValue: index = combo->findText(value.toString()); break;
                default:
                    // Serves tags and objects alike, since a combo box keeps both as item data.
                    // The first item that isSameObject() accepts wins.
                    for (int i = 0; i < combo->count(); ++i) {
                        if (isSameObject(combo->itemData(i), value)) {
                            index = i;
                            break;
                        }
                    }
                }
            }
        } else if (isNullValue(value) && !marker && options_.value(InsertsNullPlaceholderBindingOption).toBool()) {
            // rebuildContent() puts the null item first, so a null value selects position 0.
            index = 0;
        }
        if (auto* popUp = qobject_cast<PopUpButton*>(view)) {
            // An index from the model can lie outside the list, for instance while the content is
            // still empty. With three items, index 3 clears the selection.
            popUp->selectItemAtIndex(index >= 0 && index < popUp->numberOfItems() ? index : -1);
        } else if (auto* combo = qobject_cast<QComboBox*>(view)) {
            combo->setCurrentIndex(index >= 0 && index < combo->count() ? int(index) : -1);
        }
        break;
    }
    case Kind::Exposed: break; // refreshExposed
    }
    updating_ = false;
}

// Sends a view value through the reverse transformer into the model. Returns false, with the model
// unchanged, if the observed object is gone, the transformer works one way only, or the value
// cannot be converted back.
bool Record::write(const QVariant& viewValue, bool refreshAfter)
{
    if (!observed_) return false;
    QVariant value = viewValue;
    if (ValueTransformer* t = transformer()) {
        // Without a way back the view only shows the value.
        if (!t->allowsReverseTransformation()) return false;
        value = t->reverseTransformedValue(viewValue);
        // An invalid result is an error only if the user gave something to convert. If a
        // transformer returns an invalid value for both "abc" and an empty text, "abc" is logged
        // and refused, but the empty text goes on and stores null.
        if (!value.isValid() && !isNullValue(viewValue) && !viewValue.toString().isEmpty()) {
            log(QStringLiteral("Bindings: the value \"%1\" for \"%2\" could not be converted back")
                    .arg(displayString(viewValue), keyPath_));
            return false;
        }
    }
    // A combo box's null placeholder item stands for null.
    if (options_.value(InsertsNullPlaceholderBindingOption).toBool() && kind_ == Kind::SelectedObject
        && viewValue.isNull())
        value = QVariant();
    // The observer ignores changes while writing_ is set. The refresh afterwards then shows what
    // the model really holds, which may differ from what was written.
    writing_ = true;
    observed_->setValueForKeyPath(value, keyPath_);
    writing_ = false;
    if (refreshAfter) refresh();
    return true;
}

// Only the first keystroke of an edit registers the record. The controller is told, so that it
// knows of this editor while the edit is open.
void Record::beginPendingEdit()
{
    if (pending_) return;
    pending_ = true;
    pendingRecords().append(this);
    if (controller_) controller_->objectDidBeginEditing(this);
}

// Takes the record off the pending list and tells the controller, without writing or refreshing.
// It can be called repeatedly, as it returns at once when nothing is pending.
void Record::endPendingEdit()
{
    if (!pending_) return;
    pending_ = false;
    pendingRecords().removeAll(this);
    if (controller_) controller_->objectDidEndEditing(this);
}

// Writes the pending text to the model. Returns true if the edit is over or there was none, and
// false if the value was refused; the text then stays in the field and the edit stays pending.
bool Record::commitEditing()
{
    if (!pending_) return true;
    QLineEdit* field = lineEdit();
    MultiLineTextField* multi = multiLineField();
    // Without a text field, for instance after the view was destroyed, there is no text to write,
    // so the edit simply ends.
    if (!field && !multi) {
        endPendingEdit();
        return true;
    }
    const QString text = field ? field->text() : multi->stringValue();
    ValueTransformer* t = transformer();
    if (t && !t->allowsReverseTransformation()) {
        // Nothing can be written: the edit is dropped.
        discardEditing();
        return true;
    }
    pending_ = false; // so that write's refresh shows the stored value
    if (!write(text)) {
        // The record never left the pending list, so restoring the flag is enough to keep the edit
        // open.
        pending_ = true;
        return false;
    }
    // Set again because endPendingEdit() returns early without it, and the record would stay in
    // the pending list and with the controller.
    pending_ = true;
    endPendingEdit();
    refresh();
    return true;
}

void Record::discardEditing()
{
    // The edit must end first: refresh() leaves a field alone while its edit is pending, and the
    // user's text would remain.
    endPendingEdit();
    refresh();
}

// The view is enabled only if all contributions agree: "enabled" true and "enabled2" false give a
// disabled view. Value bindings that disable on a missing selection take part too. Without a
// contribution the view is not touched. This also covers a null view_, since only exposed bindings
// exist there and they contribute nothing.
void ViewBindings::updateEnabled()
{
    bool any = false;
    bool enabled = true;
    for (Record* r : records_) {
        if (r->kind_ == Kind::Enabled) {
            any = true;
            enabled = enabled && r->flag_;
        } else if (r->conditionallyDisables()) {
            any = true;
            enabled = enabled && !r->noSelection_;
        }
    }
    if (any) view_->setEnabled(enabled);
}

// One true contribution is enough to hide the view. Without a hidden binding its visibility is
// left alone.
void ViewBindings::updateHidden()
{
    bool any = false;
    bool hidden = false;
    for (Record* r : records_) {
        if (r->kind_ == Kind::Hidden) {
            any = true;
            hidden = hidden || r->flag_;
        }
    }
    if (!any) return;
    if (auto* view = qobject_cast<View*>(view_)) {
        view->setHidden(hidden);
    } else if (view_->parentWidget()) {
        view_->setVisible(!hidden);
    } else if (hidden) {
        view_->hide(); // a window is never shown by a binding
    }
}

// Refills the pop-up or combo box. A content binding alone supplies both titles and objects;
// contentValues takes over the titles and contentObjects the represented objects. Selections are
// applied again at the end, so content and selection can be bound in either order.
void ViewBindings::rebuildContent()
{
    Record* content = recordOfKind(Kind::Content);
    Record* values = recordOfKind(Kind::ContentValues);
    Record* objectsRecord = recordOfKind(Kind::ContentObjects);
    auto listOf = [](Record* r) {
        if (!r) return QVariantList();
        bool isList = false;
        // A marker, a null or another value that is no list counts as an empty list.
        QVariantList list = listFromVariant(r->modelValue(), &isList);
        return isList ? list : QVariantList();
    };
    const QVariantList contentList = listOf(content);
    const QVariantList valueList = values ? listOf(values) : contentList;
    QVariantList objects = objectsRecord ? listOf(objectsRecord) : contentList;
    // Keeps a represented object for every title. With three values and two objects, the objects
    // are dropped as a whole and the three values take their place; surplus objects are ignored.
    if (objects.size() < valueList.size()) objects = valueList;
    QStringList titles;
    for (const QVariant& v : valueList) {
        bool placeholder = false;
        // valueList has entries only if a values or a content record exists, so the pointer is not
        // null inside this loop.
        const QString text = (values ? values : content)->placeholderFor(v, &placeholder);
        titles << (placeholder ? text : displayString(v));
    }
    const bool insertsNull = (content && content->options_.value(InsertsNullPlaceholderBindingOption).toBool())
        || (values && values->options_.value(InsertsNullPlaceholderBindingOption).toBool());
    const QString nullTitle = content ? content->options_.value(NullPlaceholderBindingOption).toString() : QString();
    // Refilling can change the selection, which the selection bindings would otherwise write to
    // the model. The flag is therefore set on all records of the view, not just on the one that
    // changed.
    for (Record* r : records_) r->updating_ = true;
    if (auto* popUp = qobject_cast<PopUpButton*>(view_)) {
        Menu* menu = popUp->menu();
        menu->removeAllItems();
        if (insertsNull) menu->addItemWithTitle(nullTitle);
        for (qint64 i = 0; i < titles.size(); ++i) {
            MenuItem* item = menu->addItemWithTitle(titles.at(i));
            // Item i gets object i of the content lists. The null item added before the loop has
            // no represented object, so choosing it yields null.
            item->setRepresentedObject(objects.value(i));
        }
    } else if (auto* combo = qobject_cast<QComboBox*>(view_)) {
        combo->clear();
        if (insertsNull) combo->addItem(nullTitle);
        for (qint64 i = 0; i < titles.size(); ++i) combo->addItem(titles.at(i), objects.value(i));
    }
    for (Record* r : records_) r->updating_ = false;
    refreshSelections();
}

ViewBindings* viewBindings(QObject* view, bool create)
{
    ViewBindings* set = ViewBindings::find(view);
    if (!set && create) set = new ViewBindings(view);
    return set;
}

// --- Exposed bindings ---------------------------------------------------------

const char* const exposedBindingsClassInfo = "exposedBindings";
const char* const exposedBindingsProperty = "Platform.exposedBindings";

// The names a class chain declares (base classes first), then the object's own.
QStringList declaredBindings(const QObject* object)
{
    QStringList names;
    if (!object) return names;
    QList<const QMetaObject*> classes;
    // Prepending while walking up the chain puts the base classes first.
    for (const QMetaObject* mo = object->metaObject(); mo; mo = mo->superClass()) classes.prepend(mo);
    for (const QMetaObject* mo : std::as_const(classes)) {
        // Starting at the offset skips inherited entries, which are read when their own class has
        // its turn.
        for (int i = mo->classInfoOffset(); i < mo->classInfoCount(); ++i) {
            const QMetaClassInfo info = mo->classInfo(i);
            if (qstrcmp(info.name(), exposedBindingsClassInfo) != 0) continue;
            // Commas and spaces both separate names: "title, color size" gives three.
            const QString list = QString::fromLatin1(info.value()).replace(QLatin1Char(','), QLatin1Char(' '));
            for (const QString& name : list.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                if (!names.contains(name)) names << name;
        }
    }
    const QStringList own = object->property(exposedBindingsProperty).toStringList();
    for (const QString& name : own)
        if (!names.contains(name)) names << name;
    return names;
}

// How an exposed value reaches its object: a writable Q_PROPERTY of the
// binding's name, else a public method set<Name> taking one argument, else
// the object's key-value coding.
struct ExposedSetter {
    enum { None, Property, Method, Coding } kind = None;
    QMetaProperty property;
    QMetaMethod method;
};

// Finds out how a value can be set, or gives None. bind() uses it to refuse a name that cannot be
// set, and setExposedValue() repeats the search for each value.
ExposedSetter exposedSetter(QObject* object, const QString& name)
{
    ExposedSetter setter;
    if (!object || name.isEmpty()) return setter;
    const QMetaObject* mo = object->metaObject();
    const int index = mo->indexOfProperty(name.toLatin1().constData());
    // A read-only property does not end the search; a setter method may still exist.
    if (index >= 0 && mo->property(index).isWritable()) {
        setter.kind = ExposedSetter::Property;
        setter.property = mo->property(index);
        return setter;
    }
    // "title" looks for "setTitle"; only the first letter changes.
    const QByteArray setterName = "set" + name.left(1).toUpper().toLatin1() + name.mid(1).toLatin1();
    // Runs backwards because a derived class's methods come after the inherited ones, so its own
    // setter is found first.
    for (int i = mo->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = mo->method(i);
        if (method.methodType() != QMetaMethod::Method && method.methodType() != QMetaMethod::Slot) continue;
        if (method.access() != QMetaMethod::Public || method.parameterCount() != 1 || method.name() != setterName) continue;
        setter.kind = ExposedSetter::Method;
        setter.method = method;
        return setter;
    }
    if (dynamic_cast<KeyValueCoding*>(object)) setter.kind = ExposedSetter::Coding;
    return setter;
}

void setExposedValue(QObject* object, const QString& name, const QVariant& value)
{
    const ExposedSetter setter = exposedSetter(object, name);
    switch (setter.kind) {
    case ExposedSetter::Property:
        if (!setter.property.write(object, value))
            log(QStringLiteral("Bindings: %1 did not take the value for \"%2\"")
                    .arg(QString::fromLatin1(object->metaObject()->className()), name));
        break;
    case ExposedSetter::Method: {
        const QMetaType type = setter.method.parameterMetaType(0);
        QVariant argument = value;
        if (type != QMetaType::fromType<QVariant>()) {
            // A typed parameter cannot take null, so it gets the type's default value: null for an
            // int arrives as 0. Other values are converted, for example the text "12" to the int
            // 12, and if that fails the call is not made.
            if (!argument.isValid() || argument.isNull()) argument = QVariant(type);
            else if (argument.metaType() != type && !argument.convert(type)) {
                log(QStringLiteral("Bindings: the value for \"%1\" cannot be given to %2 as %3")
                        .arg(name, QString::fromLatin1(setter.method.methodSignature()), QString::fromLatin1(type.name())));
                return;
            }
        }
        // The first slot is for a return value, which is ignored. The second must point at the
        // argument itself: at the QVariant if the method takes one, otherwise at the data inside
        // it.
        void* args[] = {nullptr, type == QMetaType::fromType<QVariant>() ? static_cast<void*>(&argument) : argument.data()};
        QMetaObject::metacall(object, QMetaObject::InvokeMetaMethod, setter.method.methodIndex(), args);
        break;
    }
    case ExposedSetter::Coding: dynamic_cast<KeyValueCoding*>(object)->setValueForKey(value, name); break;
    case ExposedSetter::None: break;
    }
}

} // namespace BindingsFile

// The refresh of an exposed binding. Placeholder options are passed on as variants of whatever
// type, not as text, and bypass the transformer.
void BindingsFile::Record::refreshExposed()
{
    QObject* object = object_;
    if (!object || !observed_) return;
    const QVariant raw = modelValue();
    QVariant value;
    // Custom bindings have no placeholder texts of their own: a marker without
    // its option arrives as null.
    if (ObjectController::isMultipleValuesMarker(raw)) {
        value = options_.value(MultipleValuesPlaceholderBindingOption);
    } else if (ObjectController::isNoSelectionMarker(raw)) {
        value = options_.value(NoSelectionPlaceholderBindingOption);
    } else if (ObjectController::isNotApplicableMarker(raw)) {
        value = options_.value(NotApplicablePlaceholderBindingOption);
    } else if (isNullValue(raw) && options_.contains(NullPlaceholderBindingOption)) {
        value = options_.value(NullPlaceholderBindingOption);
    } else {
        value = raw;
        if (ValueTransformer* t = transformer()) value = t->transformedValue(raw);
    }
    // The setter runs the object's own code, which may unbind this very name and so delete the
    // record. The guard keeps updating_ from being written after that.
    QPointer<Record> guard(this);
    updating_ = true;
    setExposedValue(object, name_, value);
    if (guard) updating_ = false;
}

using namespace BindingsFile;

bool bind(QObject* view, const QString& binding, QObject* observable, const QString& keyPath, const BindingOptions& options)
{
    return bind(view, binding, QVariant::fromValue(observable), keyPath, options);
}

// Checks everything before changing anything, so a refused call returns false and leaves an
// existing binding of that name in place. On success the new binding replaces the old one.
bool bind(QObject* view, const QString& binding, const QVariant& observable, const QString& keyPath, const BindingOptions& options)
{
    Kind kind;
    auto* widget = qobject_cast<QWidget*>(view);
    if (view && declaredBindings(view).contains(binding)) {
        // A name the object exposes itself is its own, even where a built-in one has that name.
        kind = Kind::Exposed;
        if (exposedSetter(view, binding).kind == ExposedSetter::None) {
            log(QStringLiteral("Bindings: %1 exposes \"%2\" but has no way to set it")
                    .arg(QString::fromLatin1(view->metaObject()->className()), binding));
            return false;
        }
    } else if (!widget || !kindForName(binding, &kind) || !supports(view, kind)) {
        // kind is set only if kindForName() succeeded, so supports() has to come after it.
        log(QStringLiteral("Bindings: %1 has no binding \"%2\"")
                .arg(view ? QString::fromLatin1(view->metaObject()->className()) : QStringLiteral("(null)"), binding));
        return false;
    }
    KeyValueCoding* observed = kvcFromVariant(observable);
    if (!observed) {
        log(QStringLiteral("Bindings: cannot bind \"%1\" to an object without key-value coding").arg(binding));
        return false;
    }
    unbind(view, binding);
    ViewBindings* set = viewBindings(view, true);
    auto* record = new Record(set, widget, binding, kind, observed, observable, keyPath, options);
    record->object_ = view;
    // The record must be in the map before start(), whose first refresh goes through records_ to
    // work out the enabled and hidden states or the content.
    set->records_.insert(binding, record);
    record->start();
    return true;
}

void unbind(QObject* view, const QString& binding)
{
    if (ViewBindings* set = viewBindings(view, false)) set->remove(binding);
}

// Returns an empty BindingInfo if the name is not bound or the observed object is gone.
BindingInfo infoForBinding(QObject* view, const QString& binding)
{
    BindingInfo info;
    ViewBindings* set = viewBindings(view, false);
    Record* r = set ? set->record(binding) : nullptr;
    if (!r || !r->observed_) return info;
    info.object = r->observed_;
    // The constructor clears the stored variant for a QObject, so in that case the variant is made
    // anew from the tracked pointer.
    info.observedObject = r->observedQObject_ ? QVariant::fromValue<QObject*>(r->observedQObject_.data())
                                              : r->observedVariant_;
    info.keyPath = r->keyPath_;
    info.options = r->options_;
    return info;
}

QStringList exposedBindingsInUse(QObject* view)
{
    ViewBindings* set = viewBindings(view, false);
    return set ? set->records_.keys() : QStringList();
}

// Adds a name to this one object, not to its class. The list lives in a dynamic property, where
// declaredBindings() reads it; adding a name twice has no effect.
void exposeBinding(QObject* object, const QString& binding)
{
    if (!object || binding.isEmpty()) return;
    QStringList own = object->property(exposedBindingsProperty).toStringList();
    if (own.contains(binding)) return;
    own << binding;
    object->setProperty(exposedBindingsProperty, own);
}

// The object's own names come first, then the built-in ones its widget class supports. Numbered
// forms such as "enabled2" are not listed, although bind() accepts them.
QStringList exposedBindings(QObject* view)
{
    QStringList names = declaredBindings(view);
    if (!qobject_cast<QWidget*>(view)) return names;
    static const QStringList builtIn = {ValueBinding, EnabledBinding, HiddenBinding, ContentBinding, ContentValuesBinding,
                                        ContentObjectsBinding, SelectedIndexBinding, SelectedTagBinding,
                                        SelectedValueBinding, SelectedObjectBinding};
    for (const QString& name : builtIn) {
        Kind kind;
        if (!names.contains(name) && kindForName(name, &kind) && supports(view, kind)) names << name;
    }
    return names;
}

// Lets a view report a change it made itself, for bindings whose widget signals are not connected
// here. The view is not refreshed, as it already shows the value. Returns false if nothing was
// written.
bool writeBackBindingValue(QObject* view, const QString& binding, const QVariant& value)
{
    ViewBindings* set = viewBindings(view, false);
    Record* record = set ? set->record(binding) : nullptr;
    if (!record || !record->observed_) return false;
    // Set by the binding itself: the model already holds the value.
    if (record->updating_) return false;
    return record->write(value, false);
}

// Commits the pending edits in the given widget and its descendants, or everywhere if it is null.
// A refused edit does not stop the rest, but makes the result false.
bool commitEditingForAllBindings(QWidget* within)
{
    bool ok = true;
    // Works on a copy, because each commit takes its record off the shared list. A commit can also
    // end or delete other records, so each pointer is looked up in the live list before it is
    // followed.
    const QList<Record*> records = pendingRecords();
    for (Record* r : records) {
        if (!pendingRecords().contains(r)) continue;
        if (within && (!r->view_ || (r->view_ != within && !within->isAncestorOf(r->view_)))) continue;
        if (!r->commitEditing()) ok = false;
    }
    return ok;
}

// Drops the pending edits in the same scope and shows the model's values again.
void discardEditingForAllBindings(QWidget* within)
{
    const QList<Record*> records = pendingRecords();
    for (Record* r : records) {
        if (!pendingRecords().contains(r)) continue;
        if (within && (!r->view_ || (r->view_ != within && !within->isAncestorOf(r->view_)))) continue;
        r->discardEditing();
    }
}

// Makes the bindings listed in a nib through bind(). A binding that fails is logged, and the loop
// goes on with the next.
void installNibBindingHook()
{
    Nib::setBindingHook([](const QList<NibBinding>& bindings) {
        for (const NibBinding& record : bindings) {
            QObject* view = record.object.qobject();
            bool made = false;
            // An observed QObject is passed as such; another model object travels in a variant,
            // which the record then holds.
            if (view && record.observedObject.qobject())
                made = bind(view, record.binding, record.observedObject.qobject(), record.keyPath, record.options);
            else if (view && record.observedObject.object())
                made = bind(view, record.binding, record.observedObject.toVariant(), record.keyPath, record.options);
            if (!made)
                log(QStringLiteral("Nib binding '%1' to '%2' could not be made").arg(record.binding, record.keyPath));
        }
    });
}

} // namespace Platform
