#pragma once

#include "Classes/FunctionPanes/Edit/EventSheetPane.h"

// The pane that edits one event of a family, opened from the event's edit
// description with the event under "familyEventObject" (see
// BaseEventSheetPane for what it shows and does). Main thread only.
class EditFamilyEventSheetPane : public BaseEventSheetPane {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("EditFamilyEventSheetPane");
    static inline const QString StringsTable = QStringLiteral("EditFamilyEventSheetPane");
    static inline const QString EventAttribute = QStringLiteral("familyEventObject");

    explicit EditFamilyEventSheetPane(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~EditFamilyEventSheetPane() override;

    static const EventSheetPaneTraits& eventTraits();
    const EventSheetPaneTraits& traits() const override { return eventTraits(); }

    // --- class operations
    static QString displayNameWithDescription(FunctionPaneDescription* description) { return displayNameFor(eventTraits(), description); }
    static QImage displayIconWithDescription(FunctionPaneDescription* description) { return displayIconFor(eventTraits(), description); }
    static QVariant classDefaultValueForKey(const QString& key) { return classDefaultFor(key); }
    static bool isPaneValidForFunctionPaneDescription(FunctionPaneDescription* description)
    {
        return isPaneValidFor(eventTraits(), description);
    }
};

// The title of a family event's sheet.
class EditFamilyEventSheetPane_TitleContentView : public BaseEventSheetPane_TitleContentView {
    Q_OBJECT
};

// The properties form of a family event's sheet: the family event types and
// their LDS menus, texts of the table "EditFamilyEventSheetPane".
class EditFamilyEventSheetPane_EventPropertiesContentView : public BaseEventSheetPane_EventPropertiesContentView {
    Q_OBJECT
public:
    const EventSheetPaneTraits& traits() const override { return EditFamilyEventSheetPane::eventTraits(); }
};
