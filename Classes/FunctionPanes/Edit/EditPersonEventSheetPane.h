#pragma once

#include "Classes/FunctionPanes/Edit/EventSheetPane.h"

// The pane that edits one event of a person, opened from the event's edit
// description with the event under "personEventObject" (see
// BaseEventSheetPane for what it shows and does). Main thread only.
class EditPersonEventSheetPane : public BaseEventSheetPane {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("EditPersonEventSheetPane");
    static inline const QString StringsTable = QStringLiteral("EditPersonEventSheetPane");
    static inline const QString EventAttribute = QStringLiteral("personEventObject");

    explicit EditPersonEventSheetPane(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~EditPersonEventSheetPane() override;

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

// The title of a person event's sheet.
class EditPersonEventSheetPane_TitleContentView : public BaseEventSheetPane_TitleContentView {
    Q_OBJECT
};

// The properties form of a person event's sheet: the person event types and
// their LDS menus, texts of the table "EditPersonEventSheetPane".
class EditPersonEventSheetPane_EventPropertiesContentView : public BaseEventSheetPane_EventPropertiesContentView {
    Q_OBJECT
public:
    const EventSheetPaneTraits& traits() const override { return EditPersonEventSheetPane::eventTraits(); }
};
