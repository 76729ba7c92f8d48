#pragma once

#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "OrvantaCore/Model/Event.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>

// The pane in which the user edits one fact of a person (eye colour, height
// and the other fact types). Opened by the fact's edit-pane description,
// which holds the fact under "personFactObject". The pane makes its own
// content view, a container holding one sub-view, the edit sheet, which fills
// the pane; the sheet's root is the fact: title, the fact's form beside its
// labels, then media, notes, sources, change dates and to-dos.
//
// The bottom bar holds only the base's contents (with the add-to-do button
// for the fact); a fact is not deleted from here. The path's title names the
// fact's type and follows it. The pane is valid only while the fact lives
// (not deleted, still in a context), so going back to a deleted fact's pane
// drops it.
//
// Main thread only.
class EditPersonFactSheetPane : public BaseFunctionPaneController, public EditSheetViewDelegate {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("EditPersonFactSheetPane");
    static inline const QString StringsTable = QStringLiteral("EditPersonFactSheetPane");
    static inline const QString FactAttribute = QStringLiteral("personFactObject");
    static inline const QString EditSheetSubViewName = QStringLiteral("SharedSubView_EditSheetView");

    explicit EditPersonFactSheetPane(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~EditPersonFactSheetPane() override;

    // --- class operations
    // "_EditPersonFactPaneName", then a blank and the fact's type name when
    // the description holds a fact.
    static QString displayNameWithDescription(FunctionPaneDescription* description);
    static QImage displayIconWithDescription(FunctionPaneDescription* description);
    static QVariant classDefaultValueForKey(const QString& key);
    // YES only for a "personFactObject" that is a live fact (not deleted, in a context).
    static bool isPaneValidForFunctionPaneDescription(FunctionPaneDescription* description);

    // The fact of the description; null when it holds none.
    PersonFact* personFact() const;
    EditSheetView* editSheetView() const;

    // --- BaseFunctionPaneController
    qint64 pathPaneBackgroundMode() const override { return 0; }
    Q_INVOKABLE bool showAvailableSubViewsPopUpButtonIfAvailable() const { return false; }
    // Shows the fact in the sheet and counts the pane's use.
    void pathPaneContainerControllerDidFinishAddingPane() override;
    QVariant objectToObserveForDisplayNameChange() const override;
    QStringList keysForObjectToObserveForDisplayNameChange() const override { return {QStringLiteral("type")}; }
    QList<Platform::ManagedObjectRef> objectsToAddToToDo() const override;
    bool shouldShowAddToDoButtonInBottomBar() const override { return true; }

    // --- EditSheetViewDelegate
    QStringList contentSubViewClassNamesForEditSheetView(EditSheetView* sheet) override;
    BaseEditSheetBorderBarView* topBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    BaseEditSheetBorderBarView* bottomBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    // Opens the object's own edit pane on top of this one; objects without
    // one are ignored.
    Q_INVOKABLE void editSheetViewRequestsEditForObject(QObject* sheet, QVariant object);
};
