/*
 * Fits the shared event sheet pane to the events of a person. What the pane shows and does comes
 * from its base; the part given here is one table of traits, which the pane, its class operations
 * and its properties form read through eventTraits().
 */
#include "Classes/FunctionPanes/Edit/EditPersonEventSheetPane.h"

#include "OrvantaCore/Model/Person.h"

EditPersonEventSheetPane::EditPersonEventSheetPane(FunctionPaneDescription* description, QObject* parent)
    : BaseEventSheetPane(description, parent)
{
}

EditPersonEventSheetPane::~EditPersonEventSheetPane() = default;

const EventSheetPaneTraits& EditPersonEventSheetPane::eventTraits()
{
    // Built at the first call and kept until the program ends, so the reference handed out stays
    // valid.
    static const EventSheetPaneTraits traits{
        PaneName,
        EventAttribute,
        QStringLiteral("PersonEvent"),
        StringsTable,
        QStringLiteral("_EditPersonEventPaneName"),
        QString(),   // the default table
        QStringLiteral("EditPersonEventSheetPane_TitleContentView"),
        QStringLiteral("EditPersonEventSheetPane_EventPropertiesContentView"),
        QStringLiteral("_EditPersonEventSheetPane_EventPropertiesContentView_Title"),
        EventKind::Person,
        [](Event* event) {
            // An event of another class yields an empty reference.
            auto* personEvent = dynamic_cast<PersonEvent*>(event);
            return personEvent ? personEvent->person() : BaseObjectRef();
        },
        &PersonDates::removePersonEvent,
    };
    return traits;
}

#include "moc_EditPersonEventSheetPane.cpp"
