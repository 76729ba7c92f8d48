#pragma once

#include "Platform/Base/Object.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class QObject;
class QWidget;

namespace Platform {

// Binding names, as the classic desktop toolkit spells them.
inline const QString ValueBinding = QStringLiteral("value");
inline const QString EnabledBinding = QStringLiteral("enabled");   // "enabled2", "enabled3"... are ANDed
inline const QString HiddenBinding = QStringLiteral("hidden");     // "hidden2", "hidden3"... are ORed
inline const QString ContentBinding = QStringLiteral("content");
inline const QString ContentValuesBinding = QStringLiteral("contentValues");
inline const QString ContentObjectsBinding = QStringLiteral("contentObjects");
inline const QString SelectedIndexBinding = QStringLiteral("selectedIndex");
inline const QString SelectedTagBinding = QStringLiteral("selectedTag");
inline const QString SelectedValueBinding = QStringLiteral("selectedValue");
inline const QString SelectedObjectBinding = QStringLiteral("selectedObject");

// Option keys.
inline const QString ValueTransformerNameBindingOption = QStringLiteral("NSValueTransformerName");
inline const QString ContinuouslyUpdatesValueBindingOption = QStringLiteral("NSContinuouslyUpdatesValue");
inline const QString NullPlaceholderBindingOption = QStringLiteral("NSNullPlaceholder");
inline const QString MultipleValuesPlaceholderBindingOption = QStringLiteral("NSMultipleValuesPlaceholder");
inline const QString NoSelectionPlaceholderBindingOption = QStringLiteral("NSNoSelectionPlaceholder");
inline const QString NotApplicablePlaceholderBindingOption = QStringLiteral("NSNotApplicablePlaceholder");
inline const QString ConditionallySetsEnabledBindingOption = QStringLiteral("NSConditionallySetsEnabled");
inline const QString InsertsNullPlaceholderBindingOption = QStringLiteral("NSInsertsNullPlaceholder");

using BindingOptions = QVariantMap;

// What infoForBinding answers; null (isNull()) when the binding is not made.
struct BindingInfo {
    QVariant observedObject;              // the QObject* or Ref<Object> bound to
    KeyValueCoding* object = nullptr;     // the same, as key-value coding
    QString keyPath;
    BindingOptions options;
    bool isNull() const { return object == nullptr; }
};

// Binds a property of view to keyPath of observable, both ways:
// - model → view at once and on every change notice of the key path;
// - view → model when the user changes the control (never when the model set it).
//
// Bindings by view:
// - QLineEdit / TextField "value": the text. Written on the end of editing
//   (Return, Tab, losing the focus) unless "NSContinuouslyUpdatesValue" is
//   true, then on every keystroke. While an edit is pending the field does not
//   take model changes, and it is registered as an editor with the bound
//   ObjectController (commitEditing / discardEditing).
// - QLabel "value": the text (one way).
// - QAbstractButton "value": the checked state (check boxes have no separate
//   "checked" binding); a QCheckBox shows the multiple-values marker mixed.
// - Button "value": the state, written back when the user clicks; multiple
//   values show as mixed where the button allows mixed states, else as off.
// - QSpinBox, QDoubleSpinBox, QAbstractSlider "value": the number.
// - QComboBox "value": the edit text (editable, handled like a text field) or
//   the current title.
// - PopUpButton / QComboBox "content" (the objects), "contentValues" (their
//   titles; without it an object's string value), "contentObjects" (the
//   objects the selection names), "selectedIndex", "selectedTag" (a combo
//   box's item data), "selectedValue" (the title), "selectedObject".
// - any QWidget "enabled" ("enabled2"... ANDed) and "hidden" ("hidden2"... ORed).
// - any QObject: the names it exposes (see "Exposed bindings" below).
//
// Options: "NSValueTransformerName" (a registered ValueTransformer; the view
// writes back only when it allows reverse transformation), "NSNullPlaceholder",
// "NSMultipleValuesPlaceholder", "NSNoSelectionPlaceholder" and
// "NSNotApplicablePlaceholder" (defaults: nothing, "Multiple Values", "No
// Selection", "Not Applicable", localised), "NSConditionallySetsEnabled"
// (default true: a value binding to an ObjectController disables the control
// while there is no selection), "NSInsertsNullPlaceholder" (content: a first
// item standing for null).
//
// A binding replaces an earlier one of the same name and ends when either end
// is destroyed. A binding to a model object (Ref<Object>) holds the object.
// Answers false, logging, when the view or the binding is not supported or the
// observable has no key-value coding.
bool bind(QObject* view, const QString& binding, QObject* observable, const QString& keyPath,
          const BindingOptions& options = {});
bool bind(QObject* view, const QString& binding, const QVariant& observable, const QString& keyPath,
          const BindingOptions& options = {});
void unbind(QObject* view, const QString& binding);
BindingInfo infoForBinding(QObject* view, const QString& binding);
// The names bound on view.
QStringList exposedBindingsInUse(QObject* view);

// --- Exposed bindings
// Any QObject (a view, a controller) may expose binding names of its own:
// per class with Q_CLASSINFO("exposedBindings", "nameA nameB") (every class
// of the chain adds its names), or per object with exposeBinding. bind() then
// takes such a name on that object, nibs included; a name the object exposes
// is its own even where a built-in binding has the same name.
//
// Model → object, at once and on every change notice: the value (through
// "NSValueTransformerName") is set through a writable Q_PROPERTY of the
// binding's name, else a public Q_INVOKABLE or slot set<Name>(one argument,
// converted from the value; QVariant takes it as it is), else the object's
// key-value coding (setValueForKey). An object without any of them cannot
// be bound (bind answers false, logging). The controller's markers arrive as
// the "NSMultipleValuesPlaceholder", "NSNoSelectionPlaceholder" and
// "NSNotApplicablePlaceholder" options, null when not given; a null value as
// "NSNullPlaceholder" when given.
//
// Object → model is the object's own job: when its user changes the value it
// calls writeBackBindingValue (or reads infoForBinding and writes through
// the observed object itself).
void exposeBinding(QObject* object, const QString& binding);
// The names bind() takes on view: its exposed ones, then the built-in ones
// its class supports ("enabled" and "hidden" stand for their numbered forms).
QStringList exposedBindings(QObject* view);
// Writes value into the bound object at the bound key path, through the
// reverse of the binding's transformer. The change does not come back to
// view as a set (a write made straight through infoForBinding's object does
// come back, with the same value). False, writing nothing, when the binding
// is not made, when its transformer has no reverse or cannot convert the
// value back (logged), and while the binding itself is setting view's value.
bool writeBackBindingValue(QObject* view, const QString& binding, const QVariant& value);

// Commits every pending text edit of a binding (within: only views inside that
// window or widget). False when some value could not be committed (it stays
// pending). A document calls it before saving.
bool commitEditingForAllBindings(QWidget* within = nullptr);
// Drops every pending edit (within: as above), showing the model values again.
void discardEditingForAllBindings(QWidget* within = nullptr);

// Makes the bindings that nibs declare live when they are instantiated (one
// hook for every nib; installed at start-up with the library's classes).
void installNibBindingHook();

} // namespace Platform
