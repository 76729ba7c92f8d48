#pragma once

#include "OrvantaCore/Model/EventCatalogue.h"

#include "Classes/EditSheet/BaseEditSheetListContentSubView.h"
#include "Classes/FunctionPanes/Edit/EditSheetPresetRows.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class BaseEditSheetListContentSubViewObjectsChangeObserver;
class BaseFloatingWidget;
class CheckBoxSelectionView;
class EditSheetView;
class ImagePopUpButton;
namespace Platform {
class PopUpButton;
class Menu;
class MenuItem;
} // namespace Platform

// What the person sheet's preset-row sections (events, facts, family events,
// additional names) have in common around their EditSheetPresetRows engine:
// the engine itself, whose rows are the list's rows; the two watchers (the
// owner's list of objects and the shown objects' values), each of which
// calls updatePresetRows; and the preset types kept in the sheet's
// preferences object and chosen in an options view. A section supplies its
// columns, its objects, its preferences key and its menus' texts. Main thread
// only.
class BasePresetRowsListContentSubView : public BaseEditSheetListContentSubView {
    Q_OBJECT
public:
    static constexpr qint64 rowButtonsSpace = 28;

    ~BasePresetRowsListContentSubView() override;

    // Null before initWithEditSheetView has made the engine.
    EditSheetPresetRows* presetRows() const { return presetRows_.get(); }

    // Rebuilds the rows from the section's objects and reloads.
    virtual void updatePresetRows() = 0;

    // The engine's calls (see EditSheetPresetRows), doing nothing (or
    // answering null) before the engine exists.
    QVariant valueForPresetRow(const QString& rowKey, const QString& keyPath) const;
    Platform::ManagedObject* forceCreatePresetObject(const QString& rowKey);
    // The sweep: removes every preset object that is empty.
    void removeEmptyPresetObjects();
    void setValueForPresetRow(const QVariant& value, const QString& rowKey, const QString& valueKey);

    // Detaches and drops the watchers.
    void contentSubViewWillBeRemoved() override;

    // The engine's rows, in its order.
    qint64 numberOfRows() const override;
    QVariant representedObjectForRow(qint64 row) const override;
    qint64 spaceForRowButtonsAtRight() const override { return rowButtonsSpace; }

protected:
    // One check box of the options view.
    struct PresetChoice {
        QString key;
        QString label;
        QImage icon;
    };

    BasePresetRowsListContentSubView();

    // Makes the engine (the context set from managedObjectContext()).
    void makePresetRows(EditSheetPresetRows::Callbacks callbacks,
                        EditSheetPresetRows::Options options = EditSheetPresetRows::Options());
    // The preset keys stored under preferencesKey in the sheet's preferences
    // object (texts only, each once), or defaults when none are stored.
    static QStringList storedPresetKeys(EditSheetView* editSheetView, const QString& preferencesKey,
                                        const QStringList& defaults);
    // Makes both watchers and has the owner (when valid) watched for ownerKeys.
    void makeWatches(const QVariant& owner, const QStringList& ownerKeys);
    // One update of the rows: "countDisplayString" changes around it; the
    // objects' watcher is flushed, updateEngine runs the engine's update,
    // every object of that update is watched for objectKeys, and the list
    // reloads.
    void updateRows(const std::function<void()>& updateEngine, const QStringList& objectKeys);
    // Stops the watchers calling back (a section deleted without having been
    // removed from its page); derived destructors call it first.
    void detachWatches();

    // A 300 × 400 view: a caption above a check-box list of the choices,
    // the presets checked, sorted by label; changes go to action.
    Platform::View* presetOptionsView(const QString& caption, const QList<PresetChoice>& choices, const QString& action);
    // One choice per event type of kind, with its name and icon.
    static QList<PresetChoice> eventPresetChoices(EventKind kind);
    // The section's add button: a pull-down of menu (owned by the button)
    // titled title, sending action to the section. The title item's tag is
    // -1, no type, which the add actions ignore.
    Platform::PopUpButton* addTypePullDownButton(Platform::Menu* menu, const QString& title, const QString& action);
    // The options' change: the checked keys become the presets, stored under
    // preferencesKey, and the rows are updated.
    void presetSelectionChanged(QObject* sender, const QString& preferencesKey);

private:
    std::unique_ptr<EditSheetPresetRows> presetRows_;
    std::unique_ptr<BaseEditSheetListContentSubViewObjectsChangeObserver> objectsWatch_;
    std::unique_ptr<BaseEditSheetListContentSubViewObjectsChangeObserver> ownerWatch_;
};

// The preset-row sections whose objects have labels, notes, a private flag and
// citations (events, facts, family events): the commands of a row's widgets
// and of its options button.
//
// Rows: a sender of a command stands for a row object (a plain row's object
// or a preset row's key, see EditSheetPresetRows): a menu item's represented
// object, a cell's row, an options button's or a floating widget's user data.
//
// Widgets: the notes widget opened on an empty preset row makes the object
// first and holds removal until it closes; the labels widget changes the
// row's labels and private flag (a preset row through the engine, so an
// emptied object goes); the close of either sweeps the preset objects left
// empty (widgetWillClose). The citations widget opens only on a row with
// citations; its commit edits the chosen citation's source. Main thread only.
class BasePresetObjectRowsListContentSubView : public BasePresetRowsListContentSubView {
    Q_OBJECT
public:
    // One 16 × 16 options button carrying the row object; its menu comes from
    // the section's menuForImagePopUpButton.
    QList<Platform::View*> buttonsForRowWithRepresentedObject(const QVariant& object) override;
    // Edits the row's object (made first for an empty preset row).
    void rowWithRepresentedObjectHasBeenDoubleClicked(const QVariant& object) override;

    // --- Actions --------------------------------------------------------------------
    Q_INVOKABLE void edit(QObject* sender);
    Q_INVOKABLE void togglePrivate(QObject* sender);
    // Pastes the citation on the general pasteboard into the row's event.
    Q_INVOKABLE void pasteSourceRelation(QObject* sender);
    // The cells' actions: the sender is the clicked cell.
    Q_INVOKABLE void openNotesWidget(QObject* sender);
    Q_INVOKABLE void selectLabels(QObject* sender);
    Q_INVOKABLE void openSourceRelationsWidget(QObject* sender);
    Q_INVOKABLE void sourceRelationsWidgetDidCommit(QObject* widget);
    // The labels widget's reports; its user data is the row object.
    Q_INVOKABLE void labelsChanged(const QVariant& labels, QObject* widget);
    Q_INVOKABLE void isPrivateChanged(const QVariant& isPrivate, QObject* widget);
    // Sent by the notes and labels widgets: sweep, then release one hold.
    Q_INVOKABLE void widgetWillClose(QObject* widget);

protected:
    // The texts of a row menu's own items.
    struct RowMenuTexts {
        QString edit;
        QString remove;
        // Remove, on a preset row that shows an object.
        QString removePreset;
        bool offersPasteSourceRelation = false;
    };

    BasePresetObjectRowsListContentSubView();

    // The options button's menu of a row, kept by the button until its next
    // one: edit; remove (while the row shows an object); paste citation (when
    // offered, see addPasteSourceRelationItem); mark as (not) private (while
    // the row shows an object). Null for anything but a row options button.
    Platform::Menu* rowMenuOfButton(QObject* button, const RowMenuTexts& texts);
    // An item sent to this section.
    Platform::MenuItem* addRowMenuItem(Platform::Menu* menu, const QString& title, const QString& action,
                                       const QVariant& represented);
    // After a separator, paste citation for the row, when object is an event
    // and the general pasteboard holds a citation that can be pasted into
    // this tree.
    void addPasteSourceRelationItem(Platform::Menu* menu, Platform::ManagedObject* object, const QVariant& row);
    // After a separator, mark as (not) private for the object; none for null.
    void addTogglePrivateItem(Platform::Menu* menu, Platform::ManagedObject* object);

    // The mark columns 0 to 3 (labels, note, media, citations; a section may
    // have fewer): a click on the labels, note or citations mark opens its
    // widget. True for an image control in these columns.
    bool configureMarkControl(BaseEditSheetListControl* control, qint64 column);
    // A typed value for a row's object by key: a preset row's through the
    // engine, a plain row's set directly (not on a deleted object).
    void setRowValue(const QVariant& value, const QVariant& row, const QString& key);
    // Shows a floating widget below anchor and lets it go.
    static void openWidget(BaseFloatingWidget* widget, QObject* anchor);
};
