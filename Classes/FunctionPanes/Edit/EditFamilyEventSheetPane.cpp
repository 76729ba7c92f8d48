/*
 * Supplies the set of traits that turns the shared event sheet pane into the one for family
 * events; constructor and destructor add nothing to the base class.
 */
#include "Classes/FunctionPanes/Edit/EditFamilyEventSheetPane.h"

#include "OrvantaCore/Model/Family.h"

EditFamilyEventSheetPane::EditFamilyEventSheetPane(FunctionPaneDescription* description, QObject* parent)
    : BaseEventSheetPane(description, parent)
{
}

EditFamilyEventSheetPane::~EditFamilyEventSheetPane() = default;

const EventSheetPaneTraits& EditFamilyEventSheetPane::eventTraits()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for its callers.
    static const EventSheetPaneTraits traits{
        PaneName,
        EventAttribute,
        QStringLiteral("FamilyEvent"),
        StringsTable,
        QStringLiteral("_EditFamilyEventPaneName"),
        StringsTable,
        QStringLiteral("EditFamilyEventSheetPane_TitleContentView"),
        QStringLiteral("EditFamilyEventSheetPane_EventPropertiesContentView"),
        QStringLiteral("_EditFamilyEventSheetPane_EventPropertiesContentView_Title"),
        EventKind::Family,
        [](Event* event) {
            // A null event, or one that is no FamilyEvent, yields an empty reference.
            auto* familyEvent = dynamic_cast<FamilyEvent*>(event);
            return familyEvent ? familyEvent->family() : BaseObjectRef();
        },
        &FamilyDates::removeFamilyEvent,
    };
    return traits;
}

#include "moc_EditFamilyEventSheetPane.cpp"
